// The outbox on real files: what goes in comes out whole, private to the
// player, once per ticket; files that are not entries are named and left;
// the JSON reader takes the server's answers and refuses garbage.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "ranked/ranked_json.h"
#include "ranked/ranked_outbox.h"

namespace {

struct Folder {
  std::string path;
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velsora-outbox-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

RankedOutboxEntry entryFor(const std::string& ticket) {
  RankedOutboxEntry e;
  e.server = "http://127.0.0.1:8080";
  e.ticket = ticket;
  e.difficulty = "EXTREME";
  e.mode = "ranked";
  // A replay's bytes, with what a header parser could trip on.
  e.replay = "velsora-replay 2\n@version 1.0.0\n\nserver x\n1 Enter\n@end 1\n";
  return e;
}

TEST(RankedOutbox, EntriesComeBackWholePrivateAndOncePerTicket) {
  Folder f;
  const std::string box = f.path + "/outbox";
  RankedOutboxEntry a = entryFor(std::string(32, 'a')), b = entryFor(std::string(32, 'b'));
  std::string reason;
  ASSERT_TRUE(rankedOutboxPut(box, b, reason)) << reason;
  ASSERT_TRUE(rankedOutboxPut(box, a, reason)) << reason;
  struct stat st {};
  ASSERT_EQ(stat(a.path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(box.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The same ticket again keeps the first game.
  RankedOutboxEntry again = entryFor(a.ticket);
  again.replay = "another";
  EXPECT_FALSE(rankedOutboxPut(box, again, reason));

  // Not entries: a save's temporary, a stranger's file, a damaged entry.
  std::ofstream(box + "/.cccccccccccccccccccccccccccccccc.upload.XXXXXX") << "temp";
  std::ofstream(box + "/notes.txt") << "hello";
  std::ofstream(box + "/dddddddddddddddddddddddddddddddd.upload") << "velsora-upload 1\nserver x\n";
  std::vector<std::string> faults;
  const std::vector<RankedOutboxEntry> list = rankedOutboxList(box, faults);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].ticket, a.ticket);
  EXPECT_EQ(list[0].replay, a.replay);
  EXPECT_EQ(list[0].server, a.server);
  EXPECT_EQ(list[0].difficulty, "EXTREME");
  EXPECT_EQ(list[1].ticket, b.ticket);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("dddd"), std::string::npos) << faults[0];

  ASSERT_TRUE(rankedOutboxRemove(list[0], reason)) << reason;
  faults.clear();
  EXPECT_EQ(rankedOutboxList(box, faults).size(), 1u);
  // A ticket that is not one the server gives never names a file.
  RankedOutboxEntry bad = entryFor("../../etc/x");
  EXPECT_FALSE(rankedOutboxPut(box, bad, reason));
}

TEST(RankedJson, AnswersAreReadAndGarbageIsRefused) {
  RankedJson v;
  ASSERT_TRUE(rankedJsonRead(
      R"({"ticket":"ab","clock":4294967295,"canRank":false,"rows":[{"run":7,"rank":1}],"e":"\u00e9\ud83d\ude00\n"})",
      v));
  std::int64_t n = 0;
  EXPECT_TRUE(v["clock"].whole(n));
  EXPECT_EQ(n, 4294967295LL);
  EXPECT_EQ(v["canRank"].kind, RankedJson::KindBool);
  EXPECT_FALSE(v["canRank"].flag);
  ASSERT_EQ(v["rows"].items.size(), 1u);
  EXPECT_TRUE(v["rows"].items[0]["rank"].whole(n));
  EXPECT_EQ(v["e"].text, "\xc3\xa9\xf0\x9f\x98\x80\n");
  EXPECT_EQ(v["missing"].kind, RankedJson::KindNull);
  EXPECT_FALSE(v["ticket"].whole(n));

  const char* const garbage[] = {
      "",   "<html>502 Bad Gateway</html>", "{\"a\":1", "{\"a\":1}}", "[1,]", "\"\\ud800\"", "{\"a\":\"\x01\"}",
      "nul"};
  for (const char* g : garbage) EXPECT_FALSE(rankedJsonRead(g, v)) << g;
  // Deeper than anything the server writes.
  EXPECT_FALSE(rankedJsonRead(std::string(100, '[') + std::string(100, ']'), v));
  RankedJson big;
  EXPECT_TRUE(rankedJsonRead("[1.5e3, -2]", big));
  EXPECT_FALSE(big.items[0].whole(n));
  EXPECT_TRUE(big.items[1].whole(n));
  EXPECT_EQ(n, -2);

  EXPECT_EQ(rankedJsonQuoted("a\"b\\c\nd\x01"), "\"a\\\"b\\\\c\\u000ad\\u0001\"");
  ASSERT_TRUE(rankedJsonRead(rankedJsonQuoted("名前 \"x\"\t"), v));
  EXPECT_EQ(v.text, "名前 \"x\"\t");
}

}  // namespace
