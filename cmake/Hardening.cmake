# The optimised Linux builds (the packaged release among them) get what
# Debian builds its own packages with: checked string and memory calls,
# stack canaries, and relocations resolved at start and then read-only.
# Fortification needs optimisation, and the sanitizers bring checks of their
# own that it would get in the way of; the static Windows programs have no
# dynamic relocations to protect.
if(WIN32 OR VISTRANE_SANITIZE OR VISTRANE_THREAD_SANITIZE)
  return()
endif()
set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
# -U first: a compiler that already defines it would warn of the redefinition.
add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE>"
                    "$<${optimised}:-D_FORTIFY_SOURCE=2>"
                    "$<${optimised}:-fstack-protector-strong>")
add_link_options("$<${optimised}:LINKER:-z,relro,-z,now>")
