// kvxscan run as a separate program, on the emulated instrument and in
// simulation: its CSV, its plot, its errors and an interrupted run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
    return parts;
}

class KvxscanTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kvxscan_test_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs kvxscan with `args`; with `interruptAfterMs` it receives SIGINT then.
    Result Run(std::vector<std::string> args, int interruptAfterMs = -1) {
        args.insert(args.begin(), KVXSCAN_PROGRAM);
        fs::path out = dir_ / "stdout", err = dir_ / "stderr";
        std::fflush(nullptr);  // nothing of this process's buffers may reach the child's files
        pid_t pid = fork();
        if (pid == 0) {
            if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (interruptAfterMs >= 0) {
            usleep(static_cast<useconds_t>(interruptAfterMs) * 1000);
            kill(pid, SIGINT);
        }
        int raw = 0;
        waitpid(pid, &raw, 0);
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }
    fs::path Path(const char* name) const { return dir_ / name; }

    fs::path dir_;
};

TEST_F(KvxscanTest, CsvHoldsOneRowPerScanWithReadingsAndCjcValues) {
    fs::path csv = Path("scan.csv"), svg = Path("scan.svg");
    Result r = Run({"--channels", "5,1-3", "--type", "K", "--scans", "4", "--interval", "0.02", "--cjc", "--csv",
                    csv.string(), "--plot", svg.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("4 scans of 4 channels (type K, degC)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("channel      minimum         mean      maximum         last  unit"), std::string::npos);

    std::vector<std::string> lines = Split(ReadFile(csv), '\n');
    ASSERT_EQ(lines.size(), 5u);
    std::string header = "start_time (s),elapsed (s),ch1 (degC),ch2 (degC),ch3 (degC),ch5 (degC)";
    for (int j = 1; j <= 12; ++j) header += ",cjc" + std::to_string(j) + " (degC)";
    EXPECT_EQ(lines[0], header);
    double previous = -1;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields = Split(lines[i], ',');
        ASSERT_EQ(fields.size(), 2u + 4 + 12) << lines[i];
        // The instrument's timer starts the scans: they sit on its 0.02 s grid.
        double elapsed = std::stod(fields[1]);
        EXPECT_GT(elapsed, previous) << "scans in the order they were taken";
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
    for (size_t p = 0; (p = plot.find("<path ", p)) != std::string::npos; ++p) ++paths;
    EXPECT_EQ(paths, 4u);
}

TEST_F(KvxscanTest, SimulatedScansGoToStandardOutput) {
    Result r = Run({"--simulate", "--channels", "2,4", "--type", "volts", "--scans", "2", "--interval", "0.01",
                    "--csv", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The driver's simulation reads k for the k-th reading, its start times are 10 s.
    EXPECT_EQ(r.out,
              "start_time (s),elapsed (s),ch2 (V),ch4 (V)\n"
              "10.000000,0,0,1\n"
              "10.000000,0,0,1\n");
    EXPECT_NE(r.err.find("2 scans of 2 channels (volts, V)"), std::string::npos) << r.err;
}

TEST_F(KvxscanTest, DriverErrorsShowStatusAndTextAndFail) {
    Result r = Run({"--resource", "GPIB::12::INSTR", "--scans", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("opening GPIB::12::INSTR failed with status 0xBFFA4218:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Kelvix: Error in call to wrapped driver: ViStatus = "), std::string::npos) << r.err;

    // The instrument has 48 inputs; the driver numbers 51.
    Result missing = Run({"--channels", "47-50", "--scans", "1"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("configuring the scan list failed with status 0xBFFA4218:"), std::string::npos)
        << missing.err;

    Result usage = Run({"--channels", "4-2"});
    EXPECT_NE(usage.status, 0);
    EXPECT_NE(usage.err.find("range '4-2' runs backwards"), std::string::npos);
}

TEST_F(KvxscanTest, AnInterruptKeepsWhatWasRead) {
    fs::path csv = Path("kept.csv");
    Result r = Run({"--channels", "1", "--continuous", "--interval", "0.05", "--csv", csv.string()}, 400);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    std::vector<std::string> lines = Split(ReadFile(csv), '\n');
    ASSERT_GE(lines.size(), 2u) << "at least the first scan is kept";
    EXPECT_EQ(lines[0], "start_time (s),elapsed (s),ch1 (degC)");
}

}  // namespace
