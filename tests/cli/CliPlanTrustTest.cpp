// SPDX-License-Identifier: GPL-3.0-or-later
// What a plan run leaves behind that a line must be able to trust: a JUnit
// file rewritten for every run and telling boards apart, runs the store could
// not take named with exit 5, a wire log and SDD file per board where they
// belong, ports another program holds, refused names, a password warned of,
// and a live table that fits its terminal.

#include "CliRun.h"
#include "board/BoardTray.h"
#include "results/Queries.h"
#include "results/Store.h"
#include "serial/PortHolders.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PlanTexts.h"
#include "tests/support/TempFolder.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sstream>
#include <thread>

namespace kel::test {
namespace {

using namespace std::chrono_literals;

// The table drawn last on standard error (after its last erase).
std::string LastTable(const std::string& err) {
    const std::size_t erase = err.rfind("\x1b[J");
    return erase == std::string::npos ? err : err.substr(erase + 3);
}

// The file an earlier run left, which a run that fails must replace.
std::string JUnitError(const std::string& path) {
    pugi::xml_document document;
    if (!document.load_file(path.c_str()))
        return "unreadable";
    const pugi::xml_node suites = document.child("testsuites");
    if (suites.attribute("errors").as_int() != 1 || suites.attribute("tests").as_int() != 1)
        return "not one error";
    return suites.child("testsuite").child("testcase").child("error").attribute("message").value();
}

TEST(CliPlan, JUnitIsRewrittenForARunThatEndedBeforeAnyBoard) {
    TempFolder folder;
    const std::string plan = Written(folder.path / "p.toml", "name = \"p\"\nmodel = \"QB202\"\n"
                                                             "[[step]]\ndo = \"freq-offset\"\n");
    const std::string bad = Written(folder.path / "bad.toml", "name = \"p\"\nmodel = \"QB202\"\n");
    const std::string junit = (folder.path / "out.xml").string();
    const auto stale = [&] { Written(junit, "<testsuites tests=\"1\"><testsuite/></testsuites>"); };

    stale();
    EXPECT_EQ(RunCli({"plan", "run", plan, "-p", "ttyKEL404", "--junit", junit}).exitCode, 3);
    EXPECT_NE(JUnitError(junit).find("/dev/ttyKEL404"), std::string::npos) << JUnitError(junit);
    stale();
    EXPECT_EQ(RunCli({"plan", "run", bad, "-p", "ttyKEL404", "--junit", junit}).exitCode, 2);
    EXPECT_TRUE(JUnitError(junit).starts_with("the plan was refused:\n" + bad + ":"))
        << JUnitError(junit);
    stale();
    EXPECT_EQ(RunCli({"plan", "run", plan, "--virtual", "x", "--junit", junit}).exitCode, 2);
    EXPECT_TRUE(JUnitError(junit).starts_with("bad usage: ")) << JUnitError(junit);
}

TEST(CliPlan, JUnitNamesTheBoardAndListsTheSameCasesForEveryBoard) {
    TempFolder folder;
    const std::string plan =
        Written(folder.path / "two.toml",
                QB202Plan("two", std::string(kReadOffsetThenSweep) + R"(channels = "1,6"
rates = "54"
seconds = 0.2
sent = 20
max_per = 50
)"));
    const std::string junit = (folder.path / "two.xml").string();
    cli::RunSettings fast;
    fast.watchdogSlice = 5ms;
    const CliResult result = RunCli({"plan", "run", plan, "--virtual", "2", "--virtual-fault",
                                     "1:silent", "--dut", "SN7", "--junit", junit},
                                    fast);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(junit.c_str()));
    std::vector<std::vector<std::string>> boards;
    for (const pugi::xml_node suite : document.child("testsuites").children("testsuite")) {
        boards.emplace_back();
        for (const pugi::xml_node c : suite.children("testcase"))
            boards.back().push_back(
                std::string(c.attribute("classname").value()) + " | " +
                c.attribute("name").value() + " | " +
                (c.first_child().next_sibling() ? c.last_child().name() : c.first_child().name()));
        double cases = 0;
        for (const pugi::xml_node c : suite.children("testcase"))
            cases += c.attribute("time").as_double();
        EXPECT_GE(suite.attribute("time").as_double() + 0.0005, cases);
    }
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0], (std::vector<std::string>{"SN7 | freq-offset | properties",
                                                   "SN7 | rx-sweep ch 1 54 Mbps | properties",
                                                   "SN7 | rx-sweep ch 6 54 Mbps | properties"}));
    ASSERT_EQ(boards[1].size(), 4u);
    EXPECT_TRUE(boards[1][0].starts_with("/dev/pts/")) << boards[1][0];
    EXPECT_TRUE(boards[1][0].ends_with(" | handshake | error")) << boards[1][0];
    EXPECT_TRUE(boards[1][3].ends_with(" | rx-sweep ch 6 54 Mbps | skipped")) << boards[1][3];

    const pugi::xml_node point =
        document.child("testsuites")
            .child("testsuite")
            .find_child_by_attribute("testcase", "name", "rx-sweep ch 6 54 Mbps")
            .child("properties");
    const auto property = [&](const char* name) {
        return std::string(point.find_child_by_attribute("name", name).attribute("value").value());
    };
    EXPECT_FALSE(property("value").empty());
    EXPECT_EQ(property("limit_high"), "50");
    EXPECT_EQ(property("unit"), "%");
    EXPECT_EQ(property("attempts"), "1");
}

TEST(CliPlan, RunsTheStoreCannotTakeAreNamedAndExit5EvenWhenEveryBoardPassed) {
    TempFolder folder;
    const std::string plan = Written(folder.path / "p.toml", "name = \"p\"\nmodel = \"QB202\"\n"
                                                             "[[step]]\ndo = \"freq-offset\"\n");
    const std::string store = Written(folder.path / "damaged.sqlite", std::string(4096, 'x'));
    const CliResult result = RunCli({"plan", "run", plan, "--virtual", "2", "--dut", "SN1", "--dut",
                                     "SN2", "--results", store});
    EXPECT_EQ(result.exitCode, 5) << result.err;
    EXPECT_NE(result.out.find("2 boards, 2 passed"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("tested, not recorded: 2 boards' runs: SN"), std::string::npos)
        << result.err;
    // The cause and the file once.
    std::size_t said = 0;
    for (std::size_t at = result.err.find(store); at != std::string::npos;
         at = result.err.find(store, at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << result.err;

    const CliResult single = RunCli({"--virtual", "-m", "QB202", "--results", store, "info"});
    EXPECT_EQ(single.exitCode, 5) << single.err;
    EXPECT_NE(single.err.find("tested, not recorded: the run on "), std::string::npos)
        << single.err;
}

TEST(CliPlan, EachBoardKeepsAWireLogAndItsSddFileBesideTheStoreOrInSddDir) {
    TempFolder folder;
    const std::string plan = Written(folder.path / "sdd.toml", "name = \"sdd\"\nmodel = \"QB202\"\n"
                                                               "[[step]]\ndo = \"sdd-export\"\n");
    const std::string store = (folder.path / "books" / "r.sqlite").string();
    ASSERT_EQ(RunCli({"plan", "run", plan, "--virtual", "1", "--results", store}).exitCode, 0);
    const auto sddFiles = [](const std::filesystem::path& where) {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(where))
            n += entry.path().extension() == ".sdd" ? 1 : 0;
        return n;
    };
    EXPECT_EQ(sddFiles(folder.path / "books"), 1u);
    ASSERT_EQ(RunCli({"plan", "run", plan, "--virtual", "1", "--results", store, "--sdd-dir",
                      (folder.path / "sdd").string()})
                  .exitCode,
              0);
    EXPECT_EQ(sddFiles(folder.path / "sdd"), 1u);

    results::Store stored(store, results::Store::Open::ReadOnly);
    const std::vector<results::RunSummary> runs = results::ListRuns(stored, {});
    ASSERT_EQ(runs.size(), 2u);
    const std::string log = runs[0].run.sessionLog;
    ASSERT_FALSE(log.empty());
    std::ifstream file(log);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(text.find(" sent kel connect"), std::string::npos) << log;
    EXPECT_NE(runs[1].run.sessionLog, log);
}

TEST(CliPlan, APortAnotherProgramHoldsIsNamedAndOneBoardGivenTwiceIsRefused) {
    TempFolder folder;
    const std::string plan = Written(folder.path / "p.toml", "name = \"p\"\nmodel = \"QB202\"\n"
                                                             "[[step]]\ndo = \"freq-offset\"\n");
    board::BoardTray tray(board::TrayConfigs(1));
    const std::string port = tray.SlavePath(0);
    const std::string link = (folder.path / "fixture-1").string();
    std::filesystem::create_symlink(port, link);
    const CliResult twice = RunCli({"plan", "run", plan, "-p", link, "-p", port});
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_NE(twice.err.find("-p " + port + " is given twice (as " + link), std::string::npos)
        << twice.err;

    // A terminal program left open on the port, without a lock.
    ChildProcess holder = Spawn("/bin/sh", {"-c", "exec sleep 30 <" + port});
    ASSERT_GT(holder.pid, 0);
    for (int i = 0; i < 200 && OtherHolders(port).empty(); ++i)
        std::this_thread::sleep_for(10ms);
    const CliResult held = RunCli({"plan", "run", plan, "-p", link});
    kill(holder.pid, SIGTERM);
    WaitExit(holder);
    EXPECT_EQ(held.exitCode, 3);
    EXPECT_NE(held.err.find("sleep (PID " + std::to_string(holder.pid) + ") has it open"),
              std::string::npos)
        << held.err;
}

TEST(CliPlan, ControlCharactersInNamesAreRefusedAndAPasswordOnTheCommandLineIsWarnedOf) {
    TempFolder folder;
    const std::string plan = Written(folder.path / "p.toml", "name = \"p\"\nmodel = \"QB202\"\n"
                                                             "[[step]]\ndo = \"freq-offset\"\n");
    const CliResult dut = RunCli({"plan", "run", plan, "--virtual", "1", "--dut", "SN\x1b[2J"});
    EXPECT_EQ(dut.exitCode, 2);
    EXPECT_NE(dut.err.find("--dut must be one line of text"), std::string::npos) << dut.err;
    EXPECT_EQ(
        RunCli({"-p", "ttyKEL404", "-m", "QB202", "--operator", "ana\nFAIL", "info"}).exitCode, 2);

    const CliResult password = RunCli({"--results", "postgresql://line:hunter2@127.0.0.1:1/results",
                                       "results", "runs", "--from", "server"});
    EXPECT_NE(password.err.find("password in --results is visible to every user"),
              std::string::npos)
        << password.err;
    EXPECT_NE(password.err.find("~/.pgpass"), std::string::npos);
    EXPECT_EQ(password.err.find("hunter2"), std::string::npos) << password.err;
}

TEST(CliPlan, TheLiveTableFitsTheTerminal) {
    TempFolder folder;
    const std::string plan = Written(folder.path / "p.toml", "name = \"p\"\nmodel = \"QB202\"\n"
                                                             "[[step]]\ndo = \"freq-offset\"\n");
    cli::RunSettings terminal;
    terminal.liveTable = true;
    terminal.terminalSize = [] { return std::pair<std::size_t, std::size_t>{40, 6}; };
    const CliResult result = RunCli({"plan", "run", plan, "--virtual", "8"}, terminal);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string table = LastTable(result.err);
    std::istringstream lines(table);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_LT(line.size(), 40u) << line;
    EXPECT_EQ(count, 5u) << table;
    EXPECT_NE(table.find("... and 5 more boards"), std::string::npos) << table;
}

TEST(CliPlan, ResultsHelpNamesTheCommandOnce) {
    const CliResult help = RunCli({"results", "runs", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("\nUsage: kel-rftest results runs [OPTIONS]"), std::string::npos)
        << help.out;
}

} // namespace
} // namespace kel::test
