// kvxscan run as a separate program, on the emulated instrument and in
// simulation: its CSV, its plot, its errors and an interrupted run.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Starts kvxscan as a child process and judges it by what it leaves behind: exit status, output
// text, CSV and SVG files. Run sends the child's two output streams to files and returns them in a
// Result, while RunOnTerminal gives the child a pseudo-terminal and returns what it displays. The
// tests take the CSV apart with ReadCsv and Split and search the other texts for expected pieces.
// The files lie in a directory that the fixture creates before a test and removes after it.
struct Result {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// check on its content and not as an exception.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Empty parts between separators are kept, but a separator at the very end adds none: "a,,b,"
// gives "a", "", "b". Text that ends in a newline therefore splits into exactly its lines.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
    return parts;
}

// A CSV file's lines: the comment lines ("# ...") and the others.
struct Csv {
    std::string comments;
    std::vector<std::string> lines;
};
// Comment lines get their newline back and are joined, so one search covers them all. The
// remaining lines keep their order, which leaves the header at lines[0] and the first scan at
// lines[1].
Csv ReadCsv(const std::string& text) {
    Csv csv;
    for (const std::string& line : Split(text, '\n')) {
        if (line.rfind("# ", 0) == 0)
            csv.comments += line + "\n";
        else
            csv.lines.push_back(line);
    }
    return csv;
}

class KvxscanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("kvxscan_test_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs kvxscan with `args`; with `interruptAfterMs` it receives SIGINT then.
    Result Run(std::vector<std::string> args, int interruptAfterMs = -1) {
        // The program path serves both as the file to execute and as argv[0], so it has to come
        // first.
        args.insert(args.begin(), KVXSCAN_PROGRAM);
        fs::path out = dir_ / "stdout", err = dir_ / "stderr";
        std::fflush(nullptr);  // nothing of this process's buffers may reach the child's files
        pid_t pid = fork();
        if (pid == 0) {
            // The child leaves through _exit when redirection or execv fails, so that it does not
            // run the exit handlers it inherited from the test process. Status 127 then tells such
            // a failure from kvxscan's own 0, 1 and 2.
            if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
            // execv wants writable pointers ended by a null one. They point into the strings of
            // args, which must not be changed once the pointers are taken.
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // The delay counts from the fork, so the program's start-up time is part of it.
        if (interruptAfterMs >= 0) {
            usleep(static_cast<useconds_t>(interruptAfterMs) * 1000);
            kill(pid, SIGINT);
        }
        int raw = 0;
        waitpid(pid, &raw, 0);
        Result r;
        // A program killed by a signal has no exit status of its own; death by SIGINT, signal 2,
        // is reported as 130. Status 0 after an interrupt thus means that kvxscan caught the
        // signal and ended by itself.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        // The files are complete only once the child has ended, so they are read after waitpid.
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }
    fs::path Path(const char* name) const { return dir_ / name; }

    // Runs kvxscan with standard output and error on one terminal; what the
    // terminal shows.
    static std::string RunOnTerminal(std::vector<std::string> args) {
        args.insert(args.begin(), KVXSCAN_PROGRAM);
        std::fflush(nullptr);
        int master = -1;
        // The child gets the terminal as its standard input, output and error, so kvxscan sees a
        // terminal where Run gives it plain files.
        pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        std::string shown;
        char buffer[4096];
        // Reads until the child has closed its side, which Linux reports on the master as an error
        // rather than as end of file; both end the loop. This must come before waitpid, because a
        // child that fills the terminal's buffer would block and never exit.
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(n));
        close(master);
        waitpid(pid, nullptr, 0);
        return shown;
    }

    fs::path dir_;
};

TEST_F(KvxscanTest, CsvHoldsOneRowPerScanWithReadingsAndCjcValues) {
    fs::path csv = Path("scan.csv"), svg = Path("scan.svg");
    // The channels are given out of order on purpose: "5,1-3" must come out as the columns ch1,
    // ch2, ch3, ch5.
    Result r = Run({"--channels", "5,1-3", "--type", "K", "--scans", "4", "--interval", "0.02", "--cjc", "--csv",
                    csv.string(), "--plot", svg.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("4 scans of 4 channels (type K, degC)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("channel      minimum         mean      maximum         last  unit"), std::string::npos);

    Csv file = ReadCsv(ReadFile(csv));
    // The file says what was measured, and that it was no hardware.
    EXPECT_NE(file.comments.find("# instrument: Dalmark Technology, Inc. QM-1, serial KX"), std::string::npos)
        << file.comments;
    EXPECT_NE(file.comments.find("# readings: EMULATED instrument"), std::string::npos) << file.comments;
    EXPECT_NE(file.comments.find("# driver: kvx "), std::string::npos) << file.comments;
    EXPECT_NE(r.err.find("EMULATED instrument"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\ninstrument: Dalmark Technology, Inc. QM-1, serial KX"), std::string::npos) << r.out;
    const std::vector<std::string>& lines = file.lines;
    // One header line and four scans.
    ASSERT_EQ(lines.size(), 5u);
    std::string header = "start_time (s),elapsed (s),ch1 (degC),ch2 (degC),ch3 (degC),ch5 (degC)";
    for (int j = 1; j <= 12; ++j) header += ",cjc" + std::to_string(j) + " (degC)";
    EXPECT_EQ(lines[0], header);
    // Below zero, so that the first scan's elapsed time of 0 still counts as an increase.
    double previous = -1;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields = Split(lines[i], ',');
        // Two times, four channels and twelve CJC values make 18 fields: indexes 2 to 5 are the
        // channels and 6 to 17 the CJC values.
        ASSERT_EQ(fields.size(), 2u + 4 + 12) << lines[i];
        // The instrument's timer starts the scans: they sit on its 0.02 s grid.
        double elapsed = std::stod(fields[1]);
        EXPECT_GT(elapsed, previous) << "scans in the order they were taken";
        // Row i holds scan i - 1, so the third scan, at i = 3, is due at 0.04 s.
        EXPECT_NEAR(elapsed, 0.02 * static_cast<double>(i - 1), 1e-6) << lines[i];
        previous = elapsed;
        // The emulated inputs sit near room temperature, the terminal block near 25 degC.
        for (size_t k = 2; k < 6; ++k) EXPECT_NEAR(std::stod(fields[k]), 23, 8) << lines[i];
        for (size_t k = 6; k < fields.size(); ++k) EXPECT_NEAR(std::stod(fields[k]), 25, 3) << lines[i];
    }
    EXPECT_EQ(std::stod(Split(lines[1], ',')[1]), 0.0);

    std::string plot = ReadFile(svg);
    EXPECT_EQ(plot.rfind("<?xml", 0), 0u);
    EXPECT_NE(plot.find("reading (degC)"), std::string::npos);
    EXPECT_NE(plot.find(">channel 5</text>"), std::string::npos);
    size_t paths = 0;
    // Moving p on by one after a hit keeps find from returning the same position again. The chart
    // must hold one path for each of the four channels.
    for (size_t p = 0; (p = plot.find("<path ", p)) != std::string::npos; ++p) ++paths;
    EXPECT_EQ(paths, 4u);
}

// 48 channels stay apart in the chart (colour, dash pattern and marker
// together differ), and a single scan shows: as one marker per channel.
TEST_F(KvxscanTest, ChartTellsFortyEightChannelsApartAndShowsOneScan) {
    fs::path svg = Path("all.svg");
    Result r = Run({"--simulate", "--channels", "1-48", "--type", "volts", "--scans", "1", "--plot", svg.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string plot = ReadFile(svg);
    std::set<std::string> styles;
    size_t groups = 0;
    // Cuts out one channel's group at a time, from its opening tag up to the closing one, so that
    // the attributes found below belong to that channel.
    for (size_t g = 0; (g = plot.find("<g data-channel=", g)) != std::string::npos; ++g, ++groups) {
        std::string group = plot.substr(g, plot.find("</g>", g) - g);
        std::string stroke = group.substr(group.find("stroke=\""), 17);
        // The attribute name with its equals sign and opening quote is 18 characters long, so the
        // search for the closing quote starts behind them. A group without the attribute counts as
        // "solid".
        size_t dash = group.find("stroke-dasharray=\"");
        std::string dashes =
            dash == std::string::npos ? "solid" : group.substr(dash, group.find('"', dash + 18) - dash);
        size_t marker = group.find("class=\"m");
        ASSERT_NE(marker, std::string::npos) << "a single scan is drawn as a marker:\n" << group;
        // Nine characters take in the one after "m, which tells the marker classes apart. The set
        // drops duplicates, so it reaches 48 entries only if no two channels share colour, dashes
        // and marker together.
        styles.insert(stroke + dashes + group.substr(marker, 9));
    }
    EXPECT_EQ(groups, 48u);
    EXPECT_EQ(styles.size(), 48u) << "two channels look alike";
}

TEST_F(KvxscanTest, SimulatedScansGoToStandardOutput) {
    Result r =
        Run({"--simulate", "--channels", "2,4", "--type", "volts", "--scans", "2", "--interval", "0.01", "--csv", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The driver's simulation reads k for the k-th reading, its start times are 10 s.
    Csv csv = ReadCsv(r.out);
    // Within a scan ch2 takes reading 0 and ch4 reading 1, and the second scan shows the same pair
    // again. Both scans start at 10 s, which makes both elapsed times 0.
    EXPECT_EQ(csv.lines, (std::vector<std::string>{"start_time (s),elapsed (s),ch2 (V),ch4 (V)", "10.000000,0,0,1",
                                                   "10.000000,0,0,1"}));
    EXPECT_NE(csv.comments.find("# readings: SIMULATED by the driver"), std::string::npos) << csv.comments;
    // The summary moves to standard error here, since the CSV rows occupy standard output.
    EXPECT_NE(r.err.find("2 scans of 2 channels (volts, V)"), std::string::npos) << r.err;
}

TEST_F(KvxscanTest, DriverErrorsShowStatusAndTextAndFail) {
    Result r = Run({"--resource", "GPIB::12::INSTR", "--scans", "1"});
    // Status 1 stands for a run that failed; mistakes on the command line give 2.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("opening GPIB::12::INSTR failed with status 0xBFFA4218:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Kelvix: Error in call to wrapped driver: ViStatus = "), std::string::npos) << r.err;
}

// The progress line is drawn on a terminal, but not while CSV rows go to
// the same terminal: the two would mix.
TEST_F(KvxscanTest, ProgressLineStaysOffWhileCsvGoesToTheTerminal) {
    const std::vector<std::string> run = {"--channels", "1", "--scans", "3", "--interval", "0.02"};
    std::string alone = RunOnTerminal(run);
    // The sequence returns to the start of the line and erases it. Finding it in this run gives
    // its absence in the second run a meaning, as the two differ only in --csv.
    EXPECT_NE(alone.find("\r\033[Kscans "), std::string::npos) << alone;
    std::vector<std::string> withCsv = run;
    withCsv.insert(withCsv.end(), {"--csv", "-"});
    std::string mixed = RunOnTerminal(withCsv);
    EXPECT_NE(mixed.find("start_time (s),elapsed (s),ch1 (degC)"), std::string::npos) << mixed;
    EXPECT_EQ(mixed.find("\033[K"), std::string::npos) << mixed;
}

// Mistakes of the command line end the program with status 2 and a message
// starting "kvxscan:", before the instrument is touched.
TEST_F(KvxscanTest, UsageErrorsExitTwoBeforeMeasuring) {
    // Neither path exists beforehand: the first must not be created by a refused run, and the
    // second lies in a directory that is not there.
    const std::string same = Path("same").string(), missingDir = Path("no-such-dir/plot.svg").string();
    // The message need only contain the given piece. In the first case 47 and 48 are valid, so 49
    // is the channel named, although the list parser itself accepts numbers up to 51.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--channels", "47-50"}, "--channels: the instrument's channels are 1 to 48; 49 is not one of them"},
        {{"--channels", "4-2"}, "range '4-2' runs backwards"},
        {{"--csv", "-", "--plot", "-"}, "--csv and --plot cannot both go to standard output"},
        {{"--csv", same, "--plot", same}, "--csv and --plot name the same file"},
        {{"--type", "volts", "--units", "F"}, "--units applies to temperatures, not to --type volts"},
        {{"--plot", missingDir}, "--plot: cannot write '" + missingDir + "': No such file or directory"},
        {{"--iso-time"}, "--iso-time applies to the CSV"},
        {{"--simulate", "--emulate-model", "QN-2"}, "--simulate uses none"},
        {{"--emulate-junction", "3:100"}, "is not CHANNEL=DEGC"},
        {{"--emulate-junction", "1=5000"}, "the emulated instrument refuses temperature.0="},
        {{"--scans", "0"}, "--scans"},
        {{"--channels", "1-4:K,5:volts"}, "volts and thermocouple types cannot share a run"},
        {{"--channels", "1-4:K,3:J"}, "channel 3 is given two conversions"},
        {{"--channels", "1-4:Q"}, "'Q' in '1-4:Q' is no conversion"},
        {{"--no-such-option"}, "no-such-option"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.message << "\n" << r.err;
        // rfind with position 0 looks only at the start of the text, so this is a prefix test.
        EXPECT_EQ(r.err.rfind("kvxscan: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
        // A refused command line must not leave an output file behind, not even an empty one.
        EXPECT_FALSE(fs::exists(same));
    }
}

TEST_F(KvxscanTest, VersionNamesProgramAndDriver) {
    Result r = Run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("kvxscan 2.0.3\ndriver: ", 0), 0u) << r.out;
    // Output longer than the fixed text means that something stands after "driver: ".
    EXPECT_GT(r.out.size(), std::string("kvxscan 2.0.3\ndriver: \n").size()) << "a driver revision";
}

// A full disk stops the run with the cause named; what was read is reported.
TEST_F(KvxscanTest, AWriteErrorStopsTheRunAndNamesTheCause) {
    // Linux lets /dev/full be opened and fails writes to it with "No space left on device". The
    // error therefore appears during the run, and the status is 1 and not the 2 of a path that
    // cannot be opened.
    Result r = Run({"--channels", "1", "--scans", "3", "--interval", "0.01", "--csv", "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kvxscan: writing the CSV file '/dev/full' failed: No space left on device"),
              std::string::npos)
        << r.err;
}

// The emulated instrument set up from the command line: its model and a
// junction held at a known temperature; the CSV with ISO-8601 times.
TEST_F(KvxscanTest, EmulatedInstrumentFromTheCommandLine) {
    fs::path csv = Path("emulated.csv");
    Result r = Run({"--emulate-model", "QN-2", "--emulate-junction", "1=100", "--emulate-open", "2", "--channels",
                    "1-2", "--scans", "2", "--interval", "0.01", "--iso-time", "--csv", csv.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    Csv file = ReadCsv(ReadFile(csv));
    EXPECT_NE(file.comments.find("# instrument: Dalmark Technology, Inc. QN-2, serial"), std::string::npos)
        << file.comments;
    ASSERT_EQ(file.lines.size(), 3u);
    EXPECT_EQ(file.lines[0].rfind("start_time (s),time (UTC),elapsed (s),ch1 (degC)", 0), 0u) << file.lines[0];
    std::vector<std::string> row = Split(file.lines[1], ',');
    // The fields are start time, UTC time, elapsed time, ch1 and ch2. Channel 2 is emulated as
    // open, so only the value of channel 1 is compared below.
    ASSERT_EQ(row.size(), 5u) << file.lines[1];
    // The literal only supplies the expected length; its date plays no part.
    EXPECT_EQ(row[1].size(), std::string("2026-12-14T22:43:25.123456Z").size()) << row[1];
    EXPECT_EQ(row[1][10], 'T');
    EXPECT_EQ(row[1].back(), 'Z');
    // In the ISO text the 19 characters of date and time to the second come first, so the 7 from
    // index 19 are the point and six digits. They must equal the start time from its point on, for
    // example ".123456" in both.
    EXPECT_EQ(row[0].substr(row[0].find('.')), row[1].substr(19, 7)) << "the same microseconds";
    EXPECT_NEAR(std::stod(row[3]), 100.0, 0.05);
}

// Each group of channels may have its own thermocouple type: a type K
// thermocouple read as type J reads wrong, as on a real input.
TEST_F(KvxscanTest, ChannelGroupsTakeTheirOwnConversion) {
    fs::path csv = Path("groups.csv");
    // Both junctions are held at 300 degC, so the two readings can differ only through the
    // conversion chosen for the channel.
    Result r = Run({"--emulate-junction", "1=300", "--emulate-junction", "3=300", "--channels", "1:K,3:J", "--scans",
                    "1", "--csv", csv.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 scan of 2 channels (types K, J, degC)"), std::string::npos) << r.out;
    std::vector<std::string> lines = ReadCsv(ReadFile(csv)).lines;
    ASSERT_EQ(lines.size(), 2u);
    std::vector<std::string> row = Split(lines[1], ',');
    // Start time, elapsed time, channel 1 and channel 3, so the readings are at indexes 2 and 3.
    ASSERT_EQ(row.size(), 4u);
    EXPECT_NEAR(std::stod(row[2]), 300.0, 0.05) << "channel 1, type K";
    EXPECT_GT(std::fabs(std::stod(row[3]) - 300.0), 10.0) << "channel 3, a type K junction read as type J";
}

// Volts keep their significant digits: a thermocouple's millivolts do not
// print as 0.000.
TEST_F(KvxscanTest, VoltsKeepSignificantDigits) {
    Result r = Run({"--emulate-junction", "1=300", "--channels", "1", "--type", "volts", "--scans", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The line break and the padding before the 1 find the table row of channel 1 and not some
    // other 1 in the output.
    size_t row = r.out.find("\n      1 ");
    ASSERT_NE(row, std::string::npos) << r.out;
    std::vector<std::string> cells;
    // Takes the row without its line breaks and splits it at blanks into channel, minimum, mean,
    // maximum, last and unit; cells[2] is the mean.
    std::stringstream in(r.out.substr(row + 1, r.out.find('\n', row + 1) - row - 1));
    for (std::string cell; in >> cell;) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 6u) << r.out;
    EXPECT_EQ(cells[5], "V");
    EXPECT_GT(std::stod(cells[2]), 0.005) << "about 11 mV at 300 degC on type K: " << cells[2];
    EXPECT_NE(cells[2], "0.011") << "more than three decimals";
}

TEST_F(KvxscanTest, AnInterruptKeepsWhatWasRead) {
    fs::path csv = Path("kept.csv");
    // With 50 ms between scans, 400 ms leave room for several even after start-up. The test asks
    // for only one, so a slow machine does not fail it.
    Result r = Run({"--channels", "1", "--continuous", "--interval", "0.05", "--csv", csv.string()}, 400);
    EXPECT_EQ(r.status, 0) << "Ctrl-C is how a continuous run ends\n" << r.err;
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    std::vector<std::string> lines = ReadCsv(ReadFile(csv)).lines;
    ASSERT_GE(lines.size(), 2u) << "at least the first scan is kept";
    EXPECT_EQ(lines[0], "start_time (s),elapsed (s),ch1 (degC)");
}

}  // namespace
