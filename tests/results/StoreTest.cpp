// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/Store.h"

#include "results/FreeSpace.h"
#include "results/Queries.h"
#include "results/Recorder.h"
#include "results/Schema.h"
#include "tests/results/ResultsTestSupport.h"
#include "tests/support/TempFolder.h"

#include <SQLiteCpp/Database.h>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kel::results;
using kel::test::FileSetting;
using kel::test::RxPoint;
using kel::test::TempFolder;
using kel::test::Warnings;

namespace {

mode_t PermissionsOf(const std::filesystem::path& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

RunRecord BenchRun(const std::string& dut) {
    RunRecord run;
    run.tool = kToolRfTest;
    run.station = "bench-3";
    run.chipModel = "QB202";
    run.port = "/dev/ttyUSB0";
    run.baud = 115200;
    run.dut = dut;
    return run;
}

// Each measurement of the run numbered 1, 2, 3... with nothing missing.
void ExpectUnbroken(const std::vector<StoredMeasurement>& measurements) {
    for (std::size_t i = 0; i < measurements.size(); ++i)
        ASSERT_EQ(measurements[i].seq, static_cast<std::int64_t>(i + 1));
}

} // namespace

TEST(ResultsStore, SweepIsRecordedPointByPointInAnOwnerOnlyWalFile) {
    TempFolder temp;
    const auto file = temp.path / "kelGuiTool" / "results.sqlite";
    Warnings warnings;
    Recorder recorder(FileSetting(file), warnings.Sink());
    RunRecord run = BenchRun("SN-0042");
    run.boardMac = "00:1A:2B:3C:4D:5E";
    recorder.BeginRun(run);

    Store reader(file, Store::Open::Existing);
    const std::vector<std::pair<int, double>> points{{1, 1.0},  {1, 54.0}, {6, 1.0},
                                                     {6, 54.0}, {11, 1.0}, {11, 54.0}};
    std::int64_t total = 990;
    for (const auto& [channel, rate] : points) {
        recorder.Record(RxPoint(channel, rate, total, 3));
        total -= 20;
        // On disk as soon as it is taken, not at the end of the run.
        ASSERT_EQ(RunMeasurements(reader, recorder.Run().id).size(), recorder.Points());
    }
    recorder.EndRun(kRunFail);

    EXPECT_TRUE(warnings.Messages().empty());
    EXPECT_EQ(PermissionsOf(file), 0600u);
    EXPECT_EQ(PermissionsOf(file.parent_path()), 0700u);
    EXPECT_EQ(reader.Database().execAndGet("PRAGMA journal_mode").getString(), "wal");

    const std::vector<RunSummary> runs = ListRuns(reader, {});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].points, 6);
    EXPECT_EQ(runs[0].run.boardMac, "00:1a:2b:3c:4d:5e");
    EXPECT_EQ(runs[0].run.verdict, kRunFail);
    EXPECT_FALSE(runs[0].run.endedAt.empty());
    EXPECT_EQ(runs[0].run.baud, 115200);

    const std::vector<StoredMeasurement> stored = RunMeasurements(reader, runs[0].run.id);
    ExpectUnbroken(stored);
    const kel::rftest::Measurement expected = RxPoint(6, 54.0, 930, 3);
    const kel::rftest::Measurement& m = stored[3].measurement;
    EXPECT_EQ(m.channel, 6);
    EXPECT_EQ(m.rateMbps, 54.0);
    EXPECT_EQ(m.powerLevel, 16);
    EXPECT_EQ(m.sent, 1000);
    EXPECT_EQ(m.total, 930);
    EXPECT_EQ(m.abortErrors, 0);
    EXPECT_EQ(m.crcErrors, 3);
    EXPECT_EQ(m.perPercent, expected.perPercent);
    EXPECT_EQ(m.limitLow, std::nullopt);
    EXPECT_EQ(m.limitHigh, 8.0);
    EXPECT_EQ(m.verdict, kel::rftest::Verdict::Pass);
    EXPECT_EQ(stored[5].measurement.verdict, kel::rftest::Verdict::Fail);
    EXPECT_EQ(m.value, std::nullopt);
    EXPECT_EQ(m.text, "");
}

TEST(ResultsStore, ProcessKilledMidSweepLeavesEveryFinishedPointAndASoundFile) {
    TempFolder temp;
    const auto file = temp.path / "results.sqlite";
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(done[0]);
        Recorder recorder(FileSetting(file), nullptr);
        recorder.BeginRun(BenchRun("killed"));
        for (int point = 1; point < 1000000; ++point) {
            recorder.Record(RxPoint(1 + point % 13, 54.0, 990, 1));
            if (write(done[1], &point, sizeof point) != sizeof point)
                _exit(1);
        }
        _exit(0);
    }
    close(done[1]);
    int finished = 0;
    while (finished < 200 && read(done[0], &finished, sizeof finished) == sizeof finished) {
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // Points it reported between our last read and the kill.
    for (int point = 0; read(done[0], &point, sizeof point) == sizeof point;)
        finished = point;
    close(done[0]);

    Store store(file, Store::Open::Existing);
    EXPECT_EQ(store.Database().execAndGet("PRAGMA integrity_check").getString(), "ok");
    const std::vector<RunSummary> runs = ListRuns(store, {});
    ASSERT_EQ(runs.size(), 1u);
    const std::vector<StoredMeasurement> stored = RunMeasurements(store, runs[0].run.id);
    EXPECT_GE(stored.size(), static_cast<std::size_t>(finished));
    ExpectUnbroken(stored);
}

TEST(ResultsStore, EightProcessesWritingAtOnceLoseNothing) {
    TempFolder temp;
    const auto file = temp.path / "results.sqlite";
    constexpr int kProcesses = 8;
    constexpr int kPoints = 40;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(go[1]);
            char ignored;
            // All start together: the file does not exist yet either.
            (void)!read(go[0], &ignored, 1);
            bool warned = false;
            {
                // Each writes for a different time, so some close while others write.
                Recorder recorder(FileSetting(file), [&](const std::string&) { warned = true; });
                recorder.BeginRun(BenchRun("process-" + std::to_string(i)));
                for (int point = 0; point < kPoints * (i + 1); ++point) {
                    recorder.Record(RxPoint(1 + point % 13, 54.0, 990, 1));
                    // Other connections come and go in the same process (a
                    // window reading the store): they must not weaken the
                    // recording's hold on the file while other processes write.
                    if (point % 10 == 0 && ListRuns(*std::make_unique<Store>(file), {}).empty())
                        _exit(2);
                }
                recorder.EndRun(kRunPass);
            }
            _exit(warned ? 1 : 0);
        }
        children.push_back(child);
    }
    close(go[0]);
    close(go[1]);
    for (const pid_t child : children) {
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed: " << status;
    }

    Store store(file, Store::Open::Existing);
    const std::vector<RunSummary> runs = ListRuns(store, {});
    ASSERT_EQ(runs.size(), static_cast<std::size_t>(kProcesses));
    for (const RunSummary& summary : runs) {
        const int process = std::stoi(summary.run.dut.substr(summary.run.dut.find('-') + 1));
        EXPECT_EQ(summary.points, kPoints * (process + 1)) << summary.run.dut;
        EXPECT_EQ(summary.run.verdict, kRunPass);
        ExpectUnbroken(RunMeasurements(store, summary.run.id));
    }
}

TEST(ResultsStore, PreviousSchemaVersionIsMigratedKeepingItsRowsAndANewerOneRefused) {
    TempFolder temp;
    const auto file = temp.path / "results.sqlite";
    RunRecord run = BenchRun("SN-7");
    run.id = "0b0e6f4e-5b8c-4d8e-9a71-3f0c2a1d9e01";
    run.startedAt = "2026-01-05T09:00:00.000Z";
    {
        // A store as version 3 left it: before the runs had a slot.
        SQLite::Database old(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        for (const Migration& step : SqliteMigrations().first(3))
            old.exec(step.sql);
        old.exec("INSERT INTO schema_version VALUES (3, '2026-01-01T00:00:00.000Z')");
        SQLite::Statement insert(old, "INSERT INTO runs (id, started_at, dut) VALUES (?1, ?2, ?3)");
        insert.bind(1, run.id);
        insert.bind(2, run.startedAt);
        insert.bind(3, run.dut);
        insert.exec();
        old.exec("INSERT INTO measurements (id, run_id, seq, at, kind, value) VALUES "
                 "('5d1c', '0b0e6f4e-5b8c-4d8e-9a71-3f0c2a1d9e01', 1, "
                 "'2026-01-05T09:00:01.000Z', 'freq_offset', 42)");
    }

    {
        Store store(file);
        EXPECT_EQ(store.SchemaVersion(), CurrentSchemaVersion());
        const std::vector<RunSummary> runs = ListRuns(store, {});
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].run.dut, "SN-7");
        EXPECT_EQ(runs[0].points, 1);
        EXPECT_EQ(RunMeasurements(store, run.id).at(0).measurement.value, 42.0);
        EXPECT_EQ(runs[0].run.slot, "");
        SQLite::Statement slot(store.Database(), "UPDATE runs SET slot = 'Fixture A'");
        EXPECT_EQ(slot.exec(), 1);
        EXPECT_EQ(ListRuns(store, {}).at(0).run.slot, "Fixture A");
        // Older rows were never meant for a server.
        EXPECT_EQ(store.WaitingCount(), 0);
        SQLite::Statement newer(store.Database(), "INSERT INTO schema_version VALUES (?1, '')");
        newer.bind(1, CurrentSchemaVersion() + 1);
        newer.exec();
    }
    try {
        Store store(file);
        FAIL() << "a store from a newer program was opened";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
}

TEST(ResultsStore, StoreThatCannotBeWrittenWarnsOnceAndTheRunGoesOn) {
    TempFolder temp;
    // A file where the store's folder should be: nothing can be created.
    { std::ofstream(temp.path / "plain-file") << "x"; }
    Warnings blocked;
    {
        Recorder recorder(FileSetting(temp.path / "plain-file" / "results.sqlite"), blocked.Sink());
        recorder.BeginRun(BenchRun("SN-1"));
        for (int i = 0; i < 3; ++i)
            recorder.Record(RxPoint(1, 1.0, 1000, 0));
        recorder.EndRun(kRunPass);
    }
    ASSERT_EQ(blocked.Messages().size(), 1u);
    EXPECT_NE(blocked.Messages()[0].find("plain-file"), std::string::npos);

    // A disk that fills up mid-run: every write past the limit fails.
    Warnings full;
    Recorder recorder(FileSetting(temp.path / "results.sqlite"), full.Sink());
    recorder.BeginRun(BenchRun("SN-2"));
    recorder.Record(RxPoint(1, 1.0, 1000, 0));
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = previous;
    tiny.rlim_cur = 1;
    setrlimit(RLIMIT_FSIZE, &tiny);
    for (int i = 0; i < 3; ++i)
        recorder.Record(RxPoint(6, 54.0, 990, 1));
    recorder.EndRun(kRunPass);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(full.Messages().size(), 1u);
    EXPECT_NE(full.Messages()[0].find("cannot record the measurement"), std::string::npos)
        << full.Messages()[0];
    EXPECT_NE(full.Messages()[0].find("the test goes on"), std::string::npos);
    EXPECT_TRUE(recorder.RunUnrecorded());
    recorder.BeginRun(BenchRun("SN-3")); // the disk has room again
    recorder.EndRun(kRunPass);
    EXPECT_FALSE(recorder.RunUnrecorded());
}

TEST(ResultsStore, ASomeoneWhoCannotWriteTheStoreReadsIt) {
    TempFolder temp;
    const auto file = temp.path / "results.sqlite";
    {
        Recorder recorder(FileSetting(file), nullptr);
        recorder.BeginRun(BenchRun("SN-ro"));
        recorder.Record(RxPoint(1, 1.0, 1000, 0));
        recorder.EndRun(kRunPass);
    }
    // Readable by all, writable by its owner only; the reader is someone else.
    ASSERT_EQ(::chmod(temp.path.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        try {
            Store store(file, Store::Open::ReadOnly);
            _exit(ListRuns(store, {}).size() == 1 ? 0 : 1);
        } catch (const std::exception&) {
            _exit(2);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(std::filesystem::exists(temp.path / "results.sqlite-shm"));
}

TEST(ResultsStore, ADiskTooFullIsToldWithItsFigureBeforeARun) {
    TempFolder temp;
    EXPECT_FALSE(FreeSpaceProblem(temp.path / "new" / "results.sqlite", 1));
    const auto full = FreeSpaceProblem(temp.path / "new" / "results.sqlite", ~0ull / 2);
    ASSERT_TRUE(full);
    EXPECT_NE(full->find(" MB free on the disk of " + (temp.path / "new").string()),
              std::string::npos)
        << *full;
}

TEST(ResultsStore, SettingNamesAFileNothingOrAServerAndNeverShowsAPassword) {
    std::string why;
    EXPECT_EQ(ParseStoreSetting("none", why)->kind, StoreSetting::Kind::None);
    EXPECT_EQ(ParseStoreSetting("runs.sqlite", why)->file, "runs.sqlite");
    EXPECT_EQ(ParseStoreSetting("", why)->file.filename(), "results.sqlite");
    const auto server = ParseStoreSetting("postgresql://line@db.example/results", why);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->kind, StoreSetting::Kind::Server);
    EXPECT_EQ(server->file, DefaultStoreFile());

    EXPECT_FALSE(ParseStoreSetting("postgresql://line:hunter2@db/results?colour=blue", why));
    EXPECT_EQ(why.find("hunter2"), std::string::npos) << why;
    EXPECT_NE(why.find("colour"), std::string::npos) << why;
    EXPECT_EQ(WithoutPassword("postgres://line:hun@ter2@db:5433/r?password=pw2&sslmode=require"),
              "postgres://line:***@db:5433/r?password=***&sslmode=require");
}
