/*
 * Checks the names of temporary files. A prefix of fixed length is derived from the target's name,
 * and the process id and a second number follow it; the recogniser must accept exactly that form
 * for its own target. Another recogniser covers the older form, which spells out the target's
 * name, and hands back the process id found in it.
 */
#include "platform/temporary_name.h"

#include <gtest/gtest.h>

TEST(TemporaryName, IsShortAndHiddenWhateverTheTargetsLength) {
  const std::string longest(255, 'x');
  for (const std::string& target : {std::string("a"), longest}) {
    std::string prefix = TemporaryNamePrefix(target);
    EXPECT_EQ(prefix.size(), 27u) << target;
    EXPECT_EQ(prefix.rfind(".vistrane-", 0), 0u);
    // The largest 32-bit and 64-bit numbers give the longest name: 27 for the prefix, 10 and 20
    // digits, the dash and .tmp make 62, within the limit of 64.
    std::string name =
        TemporaryName(prefix, 4294967295u, 18446744073709551615u);
    EXPECT_LE(name.size(), 64u);
    EXPECT_TRUE(IsTemporaryName(prefix, name));
  }
  // The prefix does not contain the target's name, so near twins, even those differing only in
  // case, must still get different prefixes.
  EXPECT_NE(TemporaryNamePrefix("index.html"),
            TemporaryNamePrefix("index.htm"));
  EXPECT_NE(TemporaryNamePrefix("index.html"),
            TemporaryNamePrefix("INDEX.HTML"));
}

TEST(TemporaryName, RecognisesOnlyNamesOfItsOwnTarget) {
  const std::string prefix = TemporaryNamePrefix("index.html");
  const std::string other = TemporaryNamePrefix("other.html");
  // Both numbers need at least one digit and nothing else, and the name must end right after .tmp.
  struct Case {
    std::string name;
    bool ours;
  } cases[] = {
      {TemporaryName(prefix, 12, 0), true},
      {prefix + "1-2.tmp", true},
      {TemporaryName(other, 12, 0), false},
      {prefix + "-2.tmp", false},
      {prefix + "1-.tmp", false},
      {prefix + "1.tmp", false},
      {prefix + "1-2.tmp.bak", false},
      {prefix + "1-2x.tmp", false},
      {prefix + "a-2.tmp", false},
      {prefix, false},
      // The form older builds left beside the page is not this one.
      {"index.html.vistrane-12-0.tmp", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTemporaryName(prefix, c.name), c.ours) << c.name;
  }
}

TEST(TemporaryName, RecognisesWhatOlderBuildsLeftForTheSameTarget) {
  struct Case {
    const char* name;
    bool older;
    uint64_t process_id;
  } cases[] = {
      {"index.html.vistrane-4242-0.tmp", true, 4242},
      {"index.html.vistrane-1-17.tmp", true, 1},
      {"index.htm.vistrane-4242-0.tmp", false, 0},
      {"index.html.vistrane-4242.tmp", false, 0},
      {"index.html.vistrane-4242-0.tmp.x", false, 0},
      {"index.html.other-4242-0.tmp", false, 0},
      {"index.html", false, 0},
  };
  for (const Case& c : cases) {
    uint64_t process_id = 0;
    EXPECT_EQ(IsOlderTemporaryName("index.html", c.name, &process_id), c.older)
        << c.name;
    // The process id is compared only for recognised names; the zeros in the other rows are not
    // used.
    if (c.older) {
      EXPECT_EQ(process_id, c.process_id) << c.name;
    }
  }
}
