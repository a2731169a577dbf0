// The API document as the contract, checked with standard tools (tests/contract/tools): every
// reply the end-to-end tests received matches it, it lints clean, and a client generated from
// it runs a shop's day with no cast. These run after the other suites (ctest fixtures, see
// tests/CMakeLists.txt); without node they are skipped with a message.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "config/config.h"
#include "internal/app/app.h"
#include "tests/support/server_process.h"
#include "tests/support/test_database.h"

namespace {

namespace fs = std::filesystem;
using korvel::testing::ServerProcess;
using korvel::testing::TestDatabase;

// An unset variable and one set to nothing both give an empty string, so callers test for empty
// alone. The null check is needed because a std::string cannot be built from a null pointer.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

std::string ToolsDir() {
  std::string dir = Env("KORVEL_API_TOOLS_DIR");
  return dir.empty() ? std::string(KORVEL_SOURCE_DIR) + "/.tools/api-test" : dir;
}

bool HaveNode() { return std::system("command -v node >/dev/null 2>&1") == 0; }

// A file that cannot be opened gives an empty string and no error, so a caller that depends on the
// content has to check for that.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a shell command with the tools' folder in KORVEL_API_TOOLS_DIR; exit status and output.
std::pair<int, std::string> RunTool(const std::string& command, const std::string& log) {
  // Both output streams go to the log, which is read back once the command has ended, so a failed
  // check can show the tool's own error text.
  std::string line =
      "KORVEL_API_TOOLS_DIR='" + ToolsDir() + "' " + command + " >'" + log + "' 2>&1";
  int status = std::system(line.c_str());
  // std::system returns a wait status, not an exit code: a tool that exits with 1 is unpacked to
  // 1. A run that did not end by a normal exit becomes 128, so it cannot pass for success.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128, ReadFile(log)};
}

std::string Tool(const std::string& relative) {
  return "node '" + ToolsDir() + "/node_modules/" + relative + "'";
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and has to
// leave the test itself. The presence of the ajv folder is taken as the sign that the tools are
// installed.
#define SKIP_WITHOUT_TOOLS()                                                                       \
  do {                                                                                             \
    if (!HaveNode()) GTEST_SKIP() << "node is not installed: the API document checks are skipped"; \
    if (!fs::exists(ToolsDir() + "/node_modules/ajv")) {                                           \
      GTEST_SKIP() << "the API test tools are not installed in " << ToolsDir()                     \
                   << " (scripts/test.sh installs them)";                                          \
    }                                                                                              \
  } while (0)

// The tests share one work folder for the document, the logs and the generated client. It exists
// from suite setup to teardown, so the helpers below can be used only in between.
class ApiContract : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps runs that go on at the same time out of each other's files.
    work_ =
        new fs::path(fs::temp_directory_path() / ("korvel-contract-" + std::to_string(::getpid())));
    fs::create_directories(*work_);
  }
  static void TearDownTestSuite() {
    // KORVEL_CONTRACT_KEEP=1 keeps the generated client and the logs for a look.
    if (Env("KORVEL_CONTRACT_KEEP").empty()) fs::remove_all(*work_);
    delete work_;
  }

  // The document the server serves, written to a file.
  static std::string DocumentFile() {
    std::string file = (*work_ / "openapi.json").string();
    // The first test that asks creates the document; later ones in this process reuse the file and
    // so judge the same text.
    if (fs::exists(file)) return file;
    // Declared before the app that uses it, so it is destroyed after the app.
    TestDatabase database;
    korvel::config::Config config;
    config.jwt.token.secret = "contract-test";
    korvel::app::App app(database.Db());
    auto init = app.Initialize(config);
    // ASSERT macros need a function that returns void, so a failed start is thrown; GoogleTest
    // reports the exception as a failure of the calling test.
    if (!init) throw std::runtime_error(init.error().message);
    auto engine = app.NewEngine();
    korvel::http::Request req;
    req.method = "GET";
    req.path = "/api/v1/openapi.json";
    korvel::http::Response res;
    // The request is handed straight to the engine, with no port opened or server process started.
    engine->ServeHTTP(req, res);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(file) << res.body;
    return file;
  }

  static std::string Log(const std::string& name) { return (*work_ / name).string(); }

  static fs::path* work_;
};
fs::path* ApiContract::work_ = nullptr;

// The reply log is this run's: emptied before the suites that write it.
TEST(ReplyLog, Clear) {
  std::string dir = Env("KORVEL_REPLY_LOG_DIR");
  if (dir.empty()) GTEST_SKIP() << "KORVEL_REPLY_LOG_DIR is not set: replies are not recorded";
  // Removing a folder that does not exist is no error, so the first run passes here too.
  fs::remove_all(dir);
  fs::create_directories(dir);
}

TEST_F(ApiContract, EveryRecordedReplyMatchesTheDocument) {
  SKIP_WITHOUT_TOOLS();
  std::string dir = Env("KORVEL_REPLY_LOG_DIR");
  if (dir.empty()) GTEST_SKIP() << "KORVEL_REPLY_LOG_DIR is not set: no replies were recorded";
  auto [status, output] =
      RunTool("node '" + std::string(KORVEL_SOURCE_DIR) + "/tests/contract/check_replies.mjs' '" +
                  DocumentFile() + "' '" + dir + "'",
              Log("check.log"));
  std::cout << output;
  EXPECT_EQ(status, 0) << output;
}

TEST_F(ApiContract, DocumentLintsWithoutErrors) {
  SKIP_WITHOUT_TOOLS();
  std::string config = Log("redocly.yaml");
  std::ofstream(config) << "extends:\n  - recommended\n";
  auto [status, output] = RunTool(Tool("@redocly/cli/bin/cli.js") + " lint --config '" + config +
                                      "' --format=stylish '" + DocumentFile() + "'",
                                  Log("lint.log"));
  std::cout << output;
  EXPECT_EQ(status, 0) << output;
}

// Works in stages that build on each other: generate types from the document, compile the script
// against them, then run it against a live server. The stages end in ASSERT, because a later one
// has nothing to work on if an earlier one failed.
TEST_F(ApiContract, GeneratedClientRunsAShopsDay) {
  SKIP_WITHOUT_TOOLS();
  // The script may not cast nor reach for untyped values.
  std::string script = ReadFile(std::string(KORVEL_SOURCE_DIR) + "/tests/client/shop_day.ts");
  // Without this, an unreadable script would pass the searches below, as they find nothing in an
  // empty text.
  ASSERT_FALSE(script.empty());
  // The word after " as " starts four characters on and has to begin with const: "x as const"
  // passes, "x as string" fails. The search is plain text, so "import * as name" or the word in a
  // comment fails too.
  for (size_t at = script.find(" as "); at != std::string::npos; at = script.find(" as ", at + 1)) {
    EXPECT_EQ(script.compare(at + 4, 5, "const"), 0) << "a cast in shop_day.ts at " << at;
  }
  for (const char* untyped : {": any", "<any>", "as any", "@ts-", "!."}) {
    EXPECT_EQ(script.find(untyped), std::string::npos) << "an untyped use: " << untyped;
  }

  fs::path dir = *work_ / "client";
  fs::create_directories(dir);
  fs::copy_file(std::string(KORVEL_SOURCE_DIR) + "/tests/client/shop_day.ts", dir / "shop_day.ts",
                fs::copy_options::overwrite_existing);
  // Lets the script and the compiler find the installed packages from the work folder without a
  // second install.
  fs::create_directory_symlink(ToolsDir() + "/node_modules", dir / "node_modules");
  // Makes node load the compiled .js files as ES modules.
  std::ofstream(dir / "package.json") << R"({"type": "module"})";
  // The outDir has to match the path from which the script is run below, and api.d.ts is written
  // by the next step, so the compiler can run only after the generator.
  std::ofstream(dir / "tsconfig.json") << R"({
  "compilerOptions": {
    "target": "ES2022", "module": "NodeNext", "moduleResolution": "NodeNext",
    "strict": true, "noImplicitAny": true, "noUncheckedIndexedAccess": false,
    "skipLibCheck": true, "outDir": "out", "types": []
  },
  "files": ["shop_day.ts", "api.d.ts"]
})";
  auto [generated, gen_output] =
      RunTool(Tool("openapi-typescript/bin/cli.js") + " '" + DocumentFile() + "' -o '" +
                  (dir / "api.d.ts").string() + "'",
              Log("generate.log"));
  ASSERT_EQ(generated, 0) << gen_output;
  auto [compiled, tsc_output] = RunTool(
      "cd '" + dir.string() + "' && " + Tool("typescript/bin/tsc") + " -p .", Log("tsc.log"));
  ASSERT_EQ(compiled, 0) << tsc_output;

  TestDatabase database;
  ServerProcess server(database.Config());
  server.Start();
  auto [ran, day] = RunTool(
      "node '" + (dir / "out" / "shop_day.js").string() + "' " + server.BaseUrl(), Log("day.log"));
  std::cout << day;
  ASSERT_EQ(ran, 0) << day << "\nserver output:\n" << server.Stdout() << server.Stderr();
  // Parses from the last opening brace, skipping what the script printed before. The summary
  // therefore has to be the last object printed and hold no nested one, or the parse would start
  // inside it.
  auto summary = nlohmann::json::parse(day.substr(day.rfind('{')));
  EXPECT_EQ(summary["lines"], 3);
  EXPECT_EQ(summary["allotted_lines"], 2);
  EXPECT_GT(summary["report_sales"].template get<double>(), 0);
}

}  // namespace
