# Turns one file into a C++ source holding its bytes, at build time.
# Inputs: INPUT, OUTPUT, SYMBOL, and optionally SHA256 (the pinned sum; a
# mismatch stops the build) and LABEL (what to call the file in messages).
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "${LABEL}: ${INPUT} is missing. Run 'npm ci' in the "
                      "source folder (scripts/test.sh does it for you).")
endif()
if(SHA256)
  file(SHA256 "${INPUT}" actual)
  if(NOT actual STREQUAL SHA256)
    message(FATAL_ERROR "${LABEL}: ${INPUT} has SHA-256 ${actual}, but "
                        "${SHA256} is pinned. Reinstall with 'npm ci'; if the "
                        "pinned version changed on purpose, update the sum in "
                        "engine/CMakeLists.txt.")
  endif()
endif()
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
if(size EQUAL 0)
  set(body "0")
else()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
  # Break the one long line so compilers and editors stay comfortable.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" body "${body}")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${LABEL} at build time. Do not edit.\n"
  "#include <cstddef>\n"
  "extern const unsigned char ${SYMBOL}_data[];\n"
  "extern const std::size_t ${SYMBOL}_size;\n"
  "alignas(16) const unsigned char ${SYMBOL}_data[] = {\n${body}\n};\n"
  "const std::size_t ${SYMBOL}_size = ${size};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
