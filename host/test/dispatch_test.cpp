/*
 * Drives the command dispatcher through a test Host that runs every job at once on the calling
 * thread and answers the file dialog with a preset path. The tests trace how a path becomes
 * readable, either named on the command line or picked in the dialog. They follow file handles
 * through open, read, seek and close, and reads that land in a caller's target buffer. They check
 * that refused commands leave the readable set, the open handles and the file positions as they
 * were. Argument bodies are checked against size and nesting limits before any parsing.
 */
#include "bridge/dispatch.hpp"

#include <gtest/gtest.h>

#include "temp_file.hpp"

namespace tabrix {
namespace {

// Reply bodies are raw bytes with a size, not NUL-terminated, so the text is built from data and
// size.
std::string body_text(const Reply& reply) {
  return std::string(reinterpret_cast<const char*>(reply.body.data.get()), reply.body.size);
}

// Everything runs at once on the calling thread; the dialog answers `picked`.
struct Host {
  // Built from page_grant(); the tests set cli_path and cli_problem on it directly.
  BridgeState state{page_grant(), {}, std::nullopt};
  std::optional<std::string> picked;
  std::vector<DialogFilter> dialog_filters;
  // The first service runs the job and calls done inline in place of the worker pool. The second
  // records the filters and answers picked, which is null when it is empty. The third starts null
  // and is set per test.
  BridgeServices services{
      [](Job job, Respond done) { done(job()); },
      [this](std::vector<DialogFilter> filters, DialogDone done) {
        dialog_filters = std::move(filters);
        done(success(picked));
      },
      nullptr,
  };

  // Because the services answer inline, dispatch has called back before it returns; a command that
  // never answers fails the expectation and gives an empty Reply.
  Reply call(std::string_view command, std::string_view body, ReadTarget target = {}) {
    std::optional<Reply> reply;
    dispatch(state, services, command, body, [&](Reply r) { reply = std::move(r); }, std::move(target));
    EXPECT_TRUE(reply.has_value()) << command;
    return reply ? std::move(*reply) : Reply{};
  }
};

TEST(Dispatch, CliPathIsAnsweredAndBecomesReadable) {
  Host host;
  EXPECT_EQ(body_text(host.call("get_cli_file_path", "{}")), "null");
  // A null answer grants nothing.
  EXPECT_TRUE(host.state.readable.paths.empty());

  host.state.cli_path = "data/\"sales\".parquet";
  // Asked twice, the answer stays the same, with the quotes inside the path escaped in the JSON
  // string.
  for (int i = 0; i < 2; ++i) {
    Reply reply = host.call("get_cli_file_path", "{}");
    EXPECT_EQ(reply.status, kStatusOk);
    EXPECT_EQ(body_text(reply), R"("data/\"sales\".parquet")");
  }
  // Answering the CLI path is what grants it, so the page can open it afterwards.
  EXPECT_TRUE(is_readable(host.state.readable, "data/\"sales\".parquet"));
}

TEST(Dispatch, CliProblemIsAnsweredAndNotMadeReadable) {
  Host host;
  EXPECT_EQ(body_text(host.call("get_cli_file_problem", "{}")), "null");
  host.state.cli_problem = CliProblem{"notes \"a\".txt", kNotParquetName};
  Reply reply = host.call("get_cli_file_problem", "{}");
  EXPECT_EQ(reply.status, kStatusOk);
  EXPECT_EQ(body_text(reply), R"({"path":"notes \"a\".txt","problem":"name does not end in .parquet"})");
  EXPECT_TRUE(host.state.readable.paths.empty());
  // The problem path is only reported, never granted, so a stat of it is forbidden.
  EXPECT_EQ(host.call("file_stat", R"({"path":"notes \"a\".txt"})").status, kStatusForbidden);
}

TEST(Dispatch, PickedPathIsReadableBeforeTheReply) {
  Host host;
  host.picked = "/home/user/sales.parquet";
  // The dialog receives the filters parsed from the body, and the picked path comes back as a JSON
  // string.
  Reply reply = host.call("dialog_open_file",
                          R"({"multiple":false,"filters":[{"name":"Parquet","extensions":["parquet"]}]})");
  EXPECT_EQ(body_text(reply), "\"/home/user/sales.parquet\"");
  EXPECT_TRUE(is_readable(host.state.readable, "/home/user/sales.parquet"));
  ASSERT_EQ(host.dialog_filters.size(), 1u);
  EXPECT_EQ(host.dialog_filters[0].name, "Parquet");
  EXPECT_EQ(host.dialog_filters[0].extensions, std::vector<std::string>{"parquet"});

  host.picked.reset();  // cancelled
  EXPECT_EQ(body_text(host.call("dialog_open_file", R"({"multiple":false,"filters":[]})")), "null");
  // Cancelling answers null and grants nothing new, so the set still holds only the one path.
  EXPECT_EQ(host.state.readable.paths.size(), 1u);
}

TEST(Dispatch, FileOperationsOnAReadablePath) {
  // Twenty bytes: "PAR1", a space, ten digits, a space, "PAR1".
  TempFile file("PAR1 0123456789 PAR1");
  Host host;
  host.state.cli_path = file.path;
  // Answering the CLI path grants it; each file test starts this way.
  host.call("get_cli_file_path", "{}");
  const std::string path = R"({"path":")" + file.path + "\"";

  // The stat answer is a JSON object that begins with the size, 20 here.
  EXPECT_EQ(body_text(host.call("file_stat", path + "}")).substr(0, 10), R"({"size":20)");
  Reply opened = host.call("file_open", path + R"(,"options":{"read":true}})");
  ASSERT_EQ(opened.status, kStatusOk) << body_text(opened);
  const std::string handle = body_text(opened);

  // Seeking to offset 5 with whence 0 answers the new position, 5.
  EXPECT_EQ(body_text(host.call("file_seek", R"({"handle":)" + handle + R"(,"offset":5,"whence":0})")), "5");
  Reply read = host.call("file_read", R"({"handle":)" + handle + R"(,"length":100})");
  EXPECT_EQ(read.content_type, "application/octet-stream");
  EXPECT_EQ(body_text(read), "0123456789 PAR1");
  // Reading at end of file is not an error: status OK with an empty body.
  Reply end = host.call("file_read", R"({"handle":)" + handle + R"(,"length":100})");
  EXPECT_EQ(end.status, kStatusOk);
  EXPECT_EQ(end.body.size, 0u);

  EXPECT_EQ(body_text(host.call("handle_close", R"({"handle":)" + handle + "}")), "null");
  EXPECT_EQ(open_handle_count(*host.state.files), 0u);
  // After close the handle is unknown, so reading with it fails.
  EXPECT_EQ(host.call("file_read", R"({"handle":)" + handle + R"(,"length":1})").status, kStatusFailed);
}

TEST(Dispatch, FileReadIntoATargetAnswersTheCount) {
  TempFile file("0123456789");
  Host host;
  host.state.cli_path = file.path;
  host.call("get_cli_file_path", "{}");
  const std::string handle = body_text(host.call("file_open", R"({"path":")" + file.path + R"(","options":{}})"));
  const std::string read = R"({"handle":)" + handle + R"(,"length":)";

  char target[] = "........";
  // With a ReadTarget the bytes go into the caller's buffer, and the reply carries only the count
  // as JSON.
  auto into = [&](std::uint32_t size) { return ReadTarget{reinterpret_cast<std::uint8_t*>(target), size, nullptr}; };
  Reply first = host.call("file_read", read + "3}", into(8));  // asks for less than the target holds
  EXPECT_EQ(first.content_type, "application/json");
  EXPECT_EQ(body_text(first), "3");
  EXPECT_STREQ(target, "012.....");
  // The count is the least of the length asked, the target size and the bytes left: min(100, 6, 7)
  // = 6, reading "345678" from position 3.
  EXPECT_EQ(body_text(host.call("file_read", read + "100}", into(6))), "6");  // no more than the target holds
  EXPECT_STREQ(target, "345678..");
  // One byte is left at position 9; it overwrites only target[0], which gives "945678.." below.
  EXPECT_EQ(body_text(host.call("file_read", read + "100}", into(8))), "1");
  EXPECT_EQ(body_text(host.call("file_read", read + "100}", into(8))), "0");  // end of file
  EXPECT_STREQ(target, "945678..");

  // An unknown handle still answers with error text in the body, even when a target is given.
  Reply unknown = host.call("file_read", R"({"handle":999,"length":4})", into(8));
  EXPECT_EQ(unknown.status, kStatusFailed);
  EXPECT_EQ(body_text(unknown), "unknown handle 999");
  // A negative length is refused before any read, so the target stays as it was.
  EXPECT_EQ(host.call("file_read", read + "-1}", into(8)).status, kStatusBadRequest);
  EXPECT_STREQ(target, "945678..");
}

// One round trip per range, by path; the same checks as file_open's.
TEST(Dispatch, FileReadRangeByPath) {
  TempFile file("PAR1 0123456789 PAR1");
  // A directory is granted too, so that the refusal of anything other than a regular file can be
  // seen.
  char dir_template[] = "/tmp/tabrix-range-dir-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string directory = dir_template;
  Host host;
  for (const std::string& path : {file.path, directory}) {
    host.state.cli_path = path;
    host.call("get_cli_file_path", "{}");
  }
  auto range = [](const std::string& path, const std::string& offset, const std::string& length) {
    return R"({"path":")" + path + R"(","offset":)" + offset + R"(,"length":)" + length + "}";
  };

  struct Case {
    std::string offset, length;
    std::string bytes;
  };
  // Offset 16 with length 100 gives the last four bytes, "PAR1". Offset 20 (the size) and offset
  // 21 past it answer empty rather than failing, and so does a length of 0.
  for (const Case& c : {Case{"5", "10", "0123456789"}, Case{"16", "100", "PAR1"}, Case{"20", "4", ""},
                        Case{"21", "4", ""}, Case{"3", "0", ""}}) {
    Reply read = host.call("file_read_range", range(file.path, c.offset, c.length));
    EXPECT_EQ(read.status, kStatusOk) << body_text(read);
    EXPECT_EQ(read.content_type, "application/octet-stream");
    EXPECT_EQ(body_text(read), c.bytes) << c.offset << " " << c.length;
  }

  char target[] = "........";
  Reply into = host.call("file_read_range", range(file.path, "5", "100"),
                         ReadTarget{reinterpret_cast<std::uint8_t*>(target), 6, nullptr});
  EXPECT_EQ(into.content_type, "application/json");
  EXPECT_EQ(body_text(into), "6");  // no more than the target holds
  EXPECT_STREQ(target, "012345..");

  Reply folder = host.call("file_read_range", range(directory, "0", "8"));
  EXPECT_EQ(folder.status, kStatusFailed);
  EXPECT_EQ(body_text(folder), "file_open " + directory + ": not a regular file (a directory)");
  // A path never granted is forbidden, and the error names the path.
  Reply elsewhere = host.call("file_read_range", range("/etc/passwd", "0", "8"));
  EXPECT_EQ(elsewhere.status, kStatusForbidden);
  EXPECT_EQ(body_text(elsewhere), "path is not readable: /etc/passwd");
  EXPECT_EQ(open_handle_count(*host.state.files), 0u);  // nothing left open
  rmdir(directory.c_str());
}

struct Refusal {
  const char* command;
  const char* body;  // "$PATH" stands for the readable file's path
  int status;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.command << ' ' << r.body; }

class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, ErrorReplyAndNothingChanges) {
  TempFile file("0123456789");
  Host host;
  host.state.cli_path = file.path;
  host.call("get_cli_file_path", "{}");
  // A handle opened directly, outside dispatch, shows whether a refused command closes it or moves
  // its position.
  Handle handle = *file_open(*host.state.files, file.path).value;
  const std::set<std::string, std::less<>> readable_before = host.state.readable.paths;

  std::string body = GetParam().body;
  // Only the first "$PATH" is replaced; no body here holds more than one.
  if (auto at = body.find("$PATH"); at != std::string::npos) body.replace(at, 5, file.path);
  Reply reply = host.call(GetParam().command, body);

  EXPECT_EQ(reply.status, GetParam().status) << body_text(reply);
  // Every refusal carries some error text, never an empty body.
  EXPECT_FALSE(body_text(reply).empty());
  EXPECT_EQ(host.state.readable.paths, readable_before);
  EXPECT_EQ(open_handle_count(*host.state.files), 1u);
  EXPECT_EQ(file_seek(*host.state.files, handle, 0, 1).value, 0);  // its position untouched
}

TEST(Dispatch, ClipboardTextIsSetWithinItsBound) {
  Host host;
  std::vector<std::string> set;
  host.services.set_clipboard_text = [&set](const std::string& text) { set.push_back(text); };
  EXPECT_EQ(host.call("clipboard_set_text", R"({"text":"a\tb\n\"c\" \u00e9"})").status, kStatusOk);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0], "a\tb\n\"c\" \xc3\xa9");
  // Far past the bound of every other command's arguments: the copy of many cells.
  const std::string large(4u << 20, 'y');
  EXPECT_EQ(host.call("clipboard_set_text", "{\"text\":\"" + large + "\"}").status, kStatusOk);
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set[1].size(), large.size());

  // One byte over kMaxClipboardBytes is refused with a message containing "exceeds", and the
  // service is not called.
  const std::string over(kMaxClipboardBytes + 1, 'x');
  Reply refused = host.call("clipboard_set_text", "{\"text\":\"" + over + "\"}");
  EXPECT_EQ(refused.status, kStatusBadRequest);
  EXPECT_NE(body_text(refused).find("exceeds"), std::string::npos);
  // A non-string text is bad input too; the count of texts set stays at 2.
  EXPECT_EQ(host.call("clipboard_set_text", R"({"text":42})").status, kStatusBadRequest);
  EXPECT_EQ(set.size(), 2u);

  host.services.set_clipboard_text = nullptr;  // no desktop
  // With no clipboard service the command fails; the request is not reported as bad input.
  EXPECT_EQ(host.call("clipboard_set_text", R"({"text":"x"})").status, kStatusFailed);
}

// An empty command name is forbidden, like the commands that are not granted. A length of
// 4294967296 is one past the uint32 range, a whence of 3 is refused, and so is a dialog asking for
// multiple files.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    testing::Values(
        // Not granted: nothing that writes, removes or lists exists.
        Refusal{"file_write", R"({"path":"$PATH","data":[1]})", kStatusForbidden},
        Refusal{"fs_remove", R"({"path":"$PATH"})", kStatusForbidden},
        Refusal{"read_dir", R"({"path":"/tmp"})", kStatusForbidden},
        Refusal{"", "{}", kStatusForbidden},
        // Paths never picked nor named on the command line.
        Refusal{"file_stat", R"({"path":"/etc/passwd"})", kStatusForbidden},
        Refusal{"file_open", R"({"path":"/etc/passwd","options":{"read":true}})", kStatusForbidden},
        Refusal{"file_stat", R"({"path":"$PATH/../x"})", kStatusForbidden},
        Refusal{"file_read_range", R"({"path":"/etc/passwd","offset":0,"length":4})", kStatusForbidden},
        Refusal{"file_read_range", R"({"path":"$PATH/../x","offset":0,"length":4})", kStatusForbidden},
        // Read-only, even on a readable path.
        Refusal{"file_open", R"({"path":"$PATH","options":{"read":true,"write":true}})", kStatusForbidden},
        Refusal{"file_open", R"({"path":"$PATH","options":{"truncate":true}})", kStatusForbidden},
        // Malformed arguments.
        Refusal{"file_stat", "{", kStatusBadRequest},
        Refusal{"file_stat", "", kStatusBadRequest},
        Refusal{"file_stat", R"(["$PATH"])", kStatusBadRequest},
        Refusal{"file_stat", R"({"path":42})", kStatusBadRequest},
        Refusal{"file_read", R"({"handle":"1","length":4})", kStatusBadRequest},
        Refusal{"file_read", R"({"handle":1,"length":4.5})", kStatusBadRequest},
        Refusal{"file_read", R"({"handle":1,"length":-1})", kStatusBadRequest},
        Refusal{"file_read", R"({"handle":1,"length":4294967296})", kStatusBadRequest},
        Refusal{"file_seek", R"({"handle":1,"offset":4,"whence":3})", kStatusBadRequest},
        Refusal{"file_read_range", R"({"path":"$PATH","offset":-1,"length":4})", kStatusBadRequest},
        Refusal{"file_read_range", R"({"path":"$PATH","offset":0,"length":4.5})", kStatusBadRequest},
        Refusal{"file_read_range", R"({"path":"$PATH","offset":0,"length":4294967296})", kStatusBadRequest},
        Refusal{"file_read_range", R"({"path":"$PATH","length":4})", kStatusBadRequest},
        Refusal{"dialog_open_file", R"({"multiple":true,"filters":[]})", kStatusBadRequest},
        Refusal{"dialog_open_file", R"({"filters":[{"name":"Parquet","extensions":"parquet"}]})", kStatusBadRequest},
        // Unknown handles.
        Refusal{"file_read", R"({"handle":999,"length":4})", kStatusFailed},
        Refusal{"file_seek", R"({"handle":999,"offset":0,"whence":0})", kStatusFailed},
        Refusal{"handle_close", R"({"handle":999})", kStatusFailed}));


// Wraps inner in depth pairs of square brackets: nested(2, "x") gives "[[x]]".
std::string nested(int depth, std::string_view inner) {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

// Bodies the parser must never see: its recursion once overflowed the main
// thread's stack at 75,000 levels. Checked on the calling thread here too.
TEST(Dispatch, DeepOrHugeBodiesAreRefusedBeforeParsing) {
  // Four bytes, so a stat of this file answers beginning with {"size":4.
  TempFile file("PAR1");
  Host host;
  host.state.cli_path = file.path;
  host.call("get_cli_file_path", "{}");
  struct Case {
    std::string body;
    std::string error;  // empty: the body reaches the command
  };
  const std::string deep_path = R"({"path":)" + nested(75000, "") + "}";
  // Brackets inside a JSON string do not count toward the depth, even after an escaped quote. For
  // the size case, the fixed text around the path and the filler is 18 bytes: {"path":" is 9, ","
  // x":" is 7 and "} is 2. The body is therefore kMaxArgumentsBytes + path size + 18 bytes, and
  // the error states that count.
  const Case cases[] = {
      {deep_path, "arguments nest deeper than 32 levels"},
      {R"({"path":)" + nested(31, "") + "}", ""},  // 32 levels with the object: allowed
      {R"({"path":)" + nested(32, "") + "}", "arguments nest deeper than 32 levels"},
      {nested(100000, ""), "arguments nest deeper than 32 levels"},
      {std::string(200000, '{'), "arguments nest deeper than 32 levels"},
      // Brackets inside a string, escaped quotes included, are text.
      {R"({"path":")" + file.path + R"(","x":"\"[[[[)" + nested(100, "") + R"("})", ""},
      {R"({"path":")" + file.path + R"(","x":")" + std::string(kMaxArgumentsBytes, 'a') + R"("})",
       "arguments of " + std::to_string(kMaxArgumentsBytes + file.path.size() + 18) + " bytes exceed the limit of " +
           std::to_string(kMaxArgumentsBytes)},
  };
  for (const Case& c : cases) {
    Reply reply = host.call("file_stat", c.body);
    // An allowed body can still be refused by the command itself, so only the limit errors, which
    // begin with "arguments", are ruled out.
    if (c.error.empty()) {
      EXPECT_NE(body_text(reply).substr(0, 9), "arguments") << c.body.substr(0, 80) << " gave " << body_text(reply);
    } else {
      EXPECT_EQ(reply.status, kStatusBadRequest);
      EXPECT_EQ(body_text(reply), c.error) << c.body.substr(0, 80);
    }
  }
  // The host answers as before afterwards.
  EXPECT_EQ(body_text(host.call("file_stat", R"({"path":")" + file.path + R"("})")).substr(0, 9), R"({"size":4)");
}

}  // namespace
}  // namespace tabrix
