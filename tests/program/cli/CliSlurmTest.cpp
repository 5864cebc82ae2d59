// The job-array script on a real single-node Slurm cluster started from Debian's packages in a
// temporary folder: munged with a generated key and its own socket, slurmctld and slurmd on
// 127.0.0.1 with a generated slurm.conf. An array of four shares enhances a few dozen pictures;
// one task is cancelled while it works and requeued, another is killed (SIGKILL, as a pre-emption
// after KillWait or an OOM kill does) in the middle of a picture and requeued by the controller as
// it ends; every wait is on the states the test then checks, with a time-out; the outputs must
// equal a single-process run's, each picture exactly once, every file whole, nothing of the killed
// run left in the output folder and only its scratch folder in the runs' temporary folder (the
// test's own). Every daemon started is stopped, whatever happens.

#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "src/program/cli/CliInputs.h"
#include "tests/host/export/ExportTestSupport.h"
#include "tests/program/cli/CliProcess.h"
#include "tests/foundation/utils/FileTestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kCli = PM_CLI_PROGRAM;
const std::string kScript = PM_ARRAY_SCRIPT;

std::string Which(const std::string& name) {
    for (const char* folder : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        const std::string path = std::string(folder) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return std::string();
}

// A port nobody listens on now (the daemons bind it a moment later).
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string relative = entry.path().lexically_relative(folder).generic_string();
        if (relative.rfind(".pixelmend-manifest-", 0) == 0) continue;
        files[relative] = ReadText(entry.path());
    }
    return files;
}

// The pixelmend-cli process of an array task (by its job's environment), or -1. Job ids start
// at 1 on every cluster of this test, so the cluster's own configuration tells its tasks from those
// of the test running at the same time in another checkout.
pid_t TaskProcess(const std::string& conf, const std::string& job, int task) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return -1;
    pid_t found = -1;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        if (ReadText("/proc/" + name + "/comm") != "pixelmend-cli\n") continue;
        std::string environ = ReadText("/proc/" + name + "/environ");
        std::replace(environ.begin(), environ.end(), '\0', '\n');
        environ = "\n" + environ;
        if (environ.find("\nSLURM_CONF=" + conf + "\n") != std::string::npos &&
            environ.find("\nSLURM_ARRAY_JOB_ID=" + job + "\n") != std::string::npos &&
            environ.find("\nSLURM_ARRAY_TASK_ID=" + std::to_string(task) + "\n") != std::string::npos) {
            found = std::stoi(name);
            break;
        }
    }
    ::closedir(proc);
    return found;
}

// Whether a folder holds anything.
bool HoldsFiles(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder, error) && !fs::is_empty(folder, error);
}

// A daemon in the foreground as a child of the test, its output into `log` (nobody reads a pipe of
// it, which would stall it once full).
std::unique_ptr<CliProcess> Daemon(const std::string& program, std::vector<std::string> arguments,
                                   const fs::path& log,
                                   const std::map<std::string, std::string>& environment = {}) {
    arguments.insert(arguments.begin(), {"-c", "exec \"$0\" \"$@\" >>'" + log.string() + "' 2>&1", program});
    return std::make_unique<CliProcess>("/bin/sh", arguments, environment);
}

// One array task as the controller holds it (`scontrol show job`).
struct TaskState {
    std::string state;  // PENDING, RUNNING, COMPLETING, COMPLETED, FAILED, CANCELLED...
    int restarts = 0;
    std::string exitCode;  // "code:signal"
};
using TaskStates = std::map<int, TaskState>;

// The value of "Key=" in a line of `scontrol -o` (values without spaces), or "".
std::string Field(const std::string& line, const std::string& key) {
    const auto at = line.find(" " + key + "=");
    if (at == std::string::npos) return std::string();
    const auto begin = at + key.size() + 2;
    return line.substr(begin, line.find(' ', begin) - begin);
}

// Whether a task has ended for good (until someone requeues it).
bool Ended(const TaskState& task) {
    for (const char* state : {"COMPLETED", "FAILED", "CANCELLED", "TIMEOUT", "NODE_FAIL", "PREEMPTED",
                              "BOOT_FAIL", "DEADLINE", "OUT_OF_MEMORY"})
        if (task.state == state) return true;
    return false;
}

std::string Describe(const TaskStates& tasks) {
    std::string text;
    for (const auto& [index, task] : tasks)
        text += "task " + std::to_string(index) + ": " + task.state + " restarts " +
                std::to_string(task.restarts) + " exit " + task.exitCode + "\n";
    return text.empty() ? "no task known\n" : text;
}

// The cluster: its daemons as children of the test, stopped (jobs first) when it goes.
class Cluster {
public:
    explicit Cluster(const fs::path& root) : root(root) {}
    ~Cluster() { Stop(); }

    // Empty when the daemons run and the node is idle; else what went wrong.
    std::string Start() {
        fs::create_directories(root / "munge");
        fs::create_directories(root / "socket");
        fs::create_directories(root / "state");
        fs::create_directories(root / "spool");
        // munged wants its key private and its socket folder open to all for execution.
        fs::permissions(root, fs::perms(0755));
        fs::permissions(root / "munge", fs::perms(0700));
        fs::permissions(root / "socket", fs::perms(0755));
        std::string output, errors;
        if (CliProcess::Run(Which("mungekey"),
                            {"--create", "--keyfile=" + (root / "munge/munge.key").string()}, output,
                            errors) != 0)
            return "mungekey: " + errors;
        const std::string socket = (root / "socket/munge.sock").string();
        munged = Daemon(Which("munged"),
                        std::vector<std::string>{
                            "--foreground", "--key-file=" + (root / "munge/munge.key").string(),
                            "--socket=" + socket, "--pid-file=" + (root / "munge/munged.pid").string(),
                            "--log-file=" + (root / "munge/munged.log").string(),
                            "--seed-file=" + (root / "munge/munged.seed").string()},
                        root / "munged.out");
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        std::string shortName = host;
        shortName = shortName.substr(0, shortName.find('.'));
        const int controllerPort = FreePort(), nodePort = FreePort();
        const fs::path conf = root / "slurm.conf";
        std::ofstream(root / "plugstack.conf").close();
        std::ofstream(conf)
            << "ClusterName=pmtest\n"
            << "SlurmctldHost=" << shortName << "(127.0.0.1)\n"
            << "SlurmctldPort=" << controllerPort << "\nSlurmdPort=" << nodePort << "\n"
            << "SlurmUser=root\nSlurmdUser=root\n"
            << "AuthType=auth/munge\nCredType=cred/munge\nAuthInfo=socket=" << socket << "\n"
            << "StateSaveLocation=" << (root / "state").string() << "\n"
            << "SlurmdSpoolDir=" << (root / "spool").string() << "\n"
            << "SlurmctldPidFile=" << (root / "slurmctld.pid").string() << "\n"
            << "SlurmdPidFile=" << (root / "slurmd.pid").string() << "\n"
            << "SlurmctldLogFile=" << (root / "slurmctld.log").string() << "\n"
            << "SlurmdLogFile=" << (root / "slurmd.log").string() << "\n"
            << "PlugStackConfig=" << (root / "plugstack.conf").string() << "\n"
            << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
            << "SelectType=select/cons_tres\nSelectTypeParameters=CR_CPU\n"
            << "SchedulerType=sched/backfill\nJobAcctGatherType=jobacct_gather/none\n"
            << "AccountingStorageType=accounting_storage/none\nMpiDefault=none\n"
            << "ReturnToService=2\nSlurmdParameters=config_overrides\nJobRequeue=1\nKillWait=30\n"
            // A task that ends with 137 (its program killed by SIGKILL) is requeued by the controller
            // as it ends, as a pre-emption's is: the array is never seen finished in between.
            << "RequeueExit=137\n"
            << "NodeName=pmnode NodeAddr=127.0.0.1 NodeHostname=" << shortName
            << " CPUs=2 RealMemory=8000 State=UNKNOWN\n"
            << "PartitionName=test Nodes=pmnode Default=YES MaxTime=INFINITE State=UP\n";
        environment = {{"SLURM_CONF", conf.string()}};
        // The socket must answer before the Slurm daemons authenticate through it.
        for (int i = 0; i < 100 && !fs::exists(socket); ++i) std::this_thread::sleep_for(100ms);
        if (!fs::exists(socket))
            return "munged did not open its socket: " + ReadText(root / "munge/munged.log") +
                   ReadText(root / "munged.out");
        controller = Daemon(Which("slurmctld"), {"-D", "-i", "-f", conf.string()}, root / "slurmctld.out",
                            environment);
        node = Daemon(Which("slurmd"), {"-D", "-N", "pmnode", "-f", conf.string()}, root / "slurmd.out",
                      environment);
        for (int i = 0; i < 600; ++i) {
            std::string state, errors2;
            CliProcess::Run(Which("sinfo"), {"-h", "-N", "-o", "%T"}, state, errors2, environment, 10s);
            if (state.rfind("idle", 0) == 0) return std::string();
            std::this_thread::sleep_for(100ms);
        }
        return "the node did not become idle: " + ReadText(root / "slurmctld.log") +
               ReadText(root / "slurmd.log");
    }

    std::string Control(const std::string& program, const std::vector<std::string>& arguments,
                        int* code = nullptr) {
        std::string output, errors;
        const int status = CliProcess::Run(Which(program), arguments, output, errors, environment, 60s);
        if (code) *code = status;
        return output + errors;
    }

    // The tasks of an array that have a record of their own (pending tasks not split off yet, "2-3",
    // have none); empty when the controller does not answer.
    TaskStates Tasks(const std::string& job) {
        TaskStates tasks;
        std::istringstream lines(Control("scontrol", {"-o", "show", "job", job}));
        for (std::string line; std::getline(lines, line);) {
            const std::string index = Field(line, "ArrayTaskId");
            if (index.empty() || !std::all_of(index.begin(), index.end(), ::isdigit)) continue;
            TaskState& task = tasks[std::stoi(index)];
            task.state = Field(line, "JobState");
            const std::string restarts = Field(line, "Restarts");
            task.restarts = restarts.empty() ? 0 : std::stoi(restarts);
            task.exitCode = Field(line, "ExitCode");
        }
        return tasks;
    }

    // Lifts the start delay of a requeued task (about two minutes, the life of its job credential)
    // down to the next second; empty when the controller took it, else what it answered. slurmd
    // refuses a launch credential made in the same second as the requeue's revocation of the old
    // one (both time stamps are whole seconds: "Job N already killed, do not launch batch job"),
    // and the controller then ends the task FAILED with 1:0 before its script runs ("Killing
    // non-startable batch JobId=N: Job credential revoked"). A start at once met that second now
    // and then.
    std::string Release(const std::string& task) {
        int code = 0;
        const std::string answer = Control("scontrol", {"update", "jobid=" + task, "StartTime=now+1"}, &code);
        return code == 0 ? std::string() : answer;
    }

    // Polls the array's tasks until `done` holds for them or `timeout` has passed; `tasks` gets the
    // last states read.
    bool WaitForTasks(const std::string& job, const std::function<bool(const TaskStates&)>& done,
                      std::chrono::seconds timeout, TaskStates& tasks) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            tasks = Tasks(job);
            if (done(tasks)) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(200ms);
        }
    }

    void Stop() {
        if (!jobs.empty() && node) Control("scancel", {jobs});
        // slurmd before slurmctld, munged last: each goes with SIGTERM, or is killed after a wait.
        for (auto* daemon : {&node, &controller, &munged}) {
            if (!*daemon) continue;
            (*daemon)->Signal(SIGTERM);
            (*daemon)->Wait(30s);
            daemon->reset();
        }
    }

    fs::path root;
    std::map<std::string, std::string> environment;
    std::string jobs;

private:
    std::unique_ptr<CliProcess> munged, controller, node;
};

}  // namespace

TEST(CliSlurm, ArrayWithACancelledAndAKilledTaskRequeuedEqualsOneProcess) {
    for (const char* program :
         {"munged", "mungekey", "slurmctld", "slurmd", "sbatch", "scontrol", "scancel", "sinfo", "squeue"})
        if (Which(program).empty())
            GTEST_SKIP() << program
                         << " is not installed (Debian's slurm-wlm and munge; scripts/install-deps.sh)";
    if (::geteuid() != 0) GTEST_SKIP() << "slurmd runs jobs as their users only when it runs as root";

    testsupport::TempFolder temp;
    // munged refuses folders on its paths that others may write to.
    fs::permissions(temp.path, fs::perms(0755));
    const fs::path shared = fs::path(temp.path) / "shared";
    const fs::path inputs = shared / "in" / "photos";
    fs::create_directories(inputs);
    const int shares = 4;
    // Small pictures, and at the end of the lists of shares 1 and 2 two larger ones, so that their
    // tasks are still working when one is cancelled and the other killed after its first picture.
    for (int i = 0; i < 36; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pic_%03d.png", i);
        ASSERT_TRUE(cv::imwrite((inputs / name).string(), exporttest::PaintPicture(64, 48, 3, i)));
    }
    std::map<int, int> large;
    for (int i = 0; large[1] < 2 || large[2] < 2; ++i) {
        const std::string name = "zz_large_" + std::to_string(i) + ".png";
        // The key the command line shares by: the path below the input folder, after its title.
        const int share = CliInputs::ShareOf("in/photos/" + name, shares);
        if ((share != 1 && share != 2) || large[share] == 2) continue;
        ASSERT_TRUE(cv::imwrite((inputs / name).string(), exporttest::PaintPicture(1200, 900, 3, i)));
        ++large[share];
    }

    // The runs' temporary folder is the test's: the killed task's scratch folder goes with it.
    const fs::path runTemp = fs::path(temp.path) / "tmp";
    fs::create_directories(runTemp);

    // The reference: one process over everything.
    std::string output, errors;
    const std::map<std::string, std::string> cliEnvironment{
        {"PIXELMEND_DATA_DIR", temp.path + "/data"}, {"DISPLAY", ""}, {"TMPDIR", runTemp.string()}};
    ASSERT_EQ(
        CliProcess::Run(
            kCli, {"enhance", (shared / "in").string(), "-r", "-o", temp.path + "/single", "--threads", "1"},
            output, errors, cliEnvironment, 10min),
        0)
        << errors;
    const auto reference = Tree(temp.path + "/single");
    ASSERT_EQ(reference.size(), 40u);

    Cluster cluster(fs::path(temp.path) / "cluster");
    // The daemons are Debian's, not ours: a machine where they cannot run (no name for its own host,
    // a sandbox that refuses what slurmd needs) says why and skips; what runs on the cluster is ours
    // and is checked below.
    const std::string failure = cluster.Start();
    if (!failure.empty()) GTEST_SKIP() << "the Slurm cluster did not start on this machine: " << failure;

    const fs::path logs = shared / "logs";
    fs::create_directories(logs);
    const fs::path out = shared / "out";
    auto environment = cluster.environment;
    environment["PIXELMEND_CLI"] = kCli;
    environment["DISPLAY"] = "";
    environment["TMPDIR"] = runTemp.string();
    CliProcess submit(
        Which("sbatch"),
        {"--wait", "--parsable", "--array=0-" + std::to_string(shares - 1), "--cpus-per-task=1",
         "--output=" + (logs / "%A_%a.log").string(), kScript, (shared / "in").string(), out.string()},
        environment);
    std::string job;
    ASSERT_TRUE(submit.ReadLine(job, 60s)) << submit.Errors();
    job = job.substr(0, job.find(';'));
    cluster.jobs = job;
    // What the tasks wrote and where the controller has them, for the failures below.
    auto whatTasksDid = [&]() {
        std::string text = Describe(cluster.Tasks(job));
        for (int share = 0; share < shares; ++share)
            text += "--- task " + std::to_string(share) + ":\n" +
                    ReadText(logs / (job + "_" + std::to_string(share) + ".log"));
        // A task that fails before its script prints anything says why only in the daemons' logs.
        for (const char* daemon : {"slurmctld.log", "slurmd.log"}) {
            const std::string log = ReadText(cluster.root / daemon);
            text += std::string("--- ") + daemon + " (its end):\n" +
                    log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
        }
        return text;
    };
    const std::string task = job + "_1";
    const fs::path taskLog = logs / (job + "_1.log");

    // Task 1 is cancelled once it has exported a picture, then requeued at once.
    bool working = false;
    for (int i = 0; i < 1200 && !working; ++i) {
        working = ReadText(taskLog).find(" -> ") != std::string::npos;
        if (!working) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(working) << ReadText(taskLog);
    cluster.Control("scancel", {task});
    TaskStates tasks;
    // Task 2 is still to be killed below, so the array cannot be seen finished between the cancel
    // and the requeue.
    ASSERT_TRUE(cluster.WaitForTasks(
        job, [](const TaskStates& states) { return states.count(1) && states.at(1).state == "CANCELLED"; },
        2min, tasks))
        << Describe(tasks);
    const std::string interrupted = ReadText(taskLog);
    EXPECT_NE(interrupted.find("stopped with"), std::string::npos) << interrupted;
    int code = 0;
    const std::string requeue = cluster.Control("scontrol", {"requeue", task}, &code);
    ASSERT_EQ(code, 0) << requeue;
    ASSERT_EQ(cluster.Release(task), "");

    // Task 2 is killed in the middle of a picture (its export has begun writing in the run's work
    // folder, or at the latest once it has made a picture), then requeued.
    const std::string killed = job + "_2";
    const fs::path killedLog = logs / (job + "_2.log");
    pid_t process = -1;
    for (int i = 0; i < 1200 && process < 0; ++i) {
        if (ReadText(killedLog).find(" -> ") != std::string::npos)
            process = TaskProcess(cluster.environment.at("SLURM_CONF"), job, 2);
        if (process < 0) std::this_thread::sleep_for(100ms);
    }
    ASSERT_GT(process, 0) << ReadText(killedLog);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const fs::path work = out / (std::string(".pixelmend-work-") + host + "-" + std::to_string(process));
    for (int i = 0; i < 3000 && !HoldsFiles(work); ++i) std::this_thread::sleep_for(10ms);
    const bool writing = HoldsFiles(work);
    ASSERT_EQ(::kill(process, SIGKILL), 0) << std::strerror(errno) << "\n" << ReadText(killedLog);
    // Whether the kill met the export writing (in the test's XML report).
    RecordProperty("killed_while_writing", writing ? "yes" : "no");
    // The script ends with the program's 137, which the controller answers with the requeue
    // (RequeueExit) as the task ends. A requeue by hand after the task had FAILED left a moment in
    // which every task of the array had ended, and sbatch --wait could return then, with the failure.
    ASSERT_TRUE(cluster.WaitForTasks(
        job,
        [](const TaskStates& states) {
            if (!states.count(2)) return false;
            const TaskState& state = states.at(2);
            return state.restarts == 1 && state.state != "COMPLETING" && state.state != "REQUEUED";
        },
        2min, tasks))
        << whatTasksDid();
    ASSERT_EQ(cluster.Release(killed), "") << whatTasksDid();

    // sbatch --wait returns once every task has ended: that is once, after both restarts, and all
    // with 0.
    EXPECT_EQ(submit.Wait(10min), 0) << submit.Errors() << whatTasksDid();
    // It counts a task still completing as ended; the checks below read what the tasks left, so they
    // wait for every task's final state.
    ASSERT_TRUE(cluster.WaitForTasks(
        job,
        [shares](const TaskStates& states) {
            return states.size() == static_cast<size_t>(shares) &&
                   std::all_of(states.begin(), states.end(),
                               [](const auto& entry) { return Ended(entry.second); });
        },
        10min, tasks))
        << whatTasksDid();
    cluster.jobs.clear();
    for (int share = 0; share < shares; ++share) {
        EXPECT_EQ(tasks[share].state, "COMPLETED") << Describe(tasks);
        EXPECT_EQ(tasks[share].restarts, share == 1 || share == 2 ? 1 : 0) << Describe(tasks);
    }
    const std::string resumed = ReadText(taskLog);
    EXPECT_NE(resumed.find("restart 1"), std::string::npos) << resumed;
    EXPECT_NE(resumed.find("(already exported)"), std::string::npos) << resumed;
    const std::string afterKill = ReadText(killedLog);
    EXPECT_NE(afterKill.find("restart 1"), std::string::npos) << afterKill;
    EXPECT_NE(afterKill.find("(already exported)"), std::string::npos) << afterKill;

    // The same files with the same bytes as one process, none twice, none torn, and nothing of the
    // killed run (its work folder) left.
    const auto tree = Tree(out);
    EXPECT_EQ(tree.size(), reference.size());
    for (const auto& [name, bytes] : reference) {
        ASSERT_EQ(tree.count(name), 1u) << name;
        EXPECT_TRUE(tree.at(name) == bytes) << name << " differs from the single-process run";
    }
    for (const auto& [name, bytes] : tree) {
        const auto info = exporttest::ReadWithPil((out / name).string());
        EXPECT_TRUE(info.ok) << name << " " << info.output;
    }
    for (int share = 0; share < shares; ++share)
        EXPECT_TRUE(fs::exists(out / (".pixelmend-manifest-" + std::to_string(share) + "-of-4.jsonl")))
            << share;
    // Of the runs' scratch folders only the killed one's is left (nothing of a program runs on
    // SIGKILL); the cancelled task's went as its run ended.
    const std::vector<std::string> scratch = CliProcess::ScratchFolders(runTemp.string());
    EXPECT_EQ(scratch.size(), 1u) << ::testing::PrintToString(scratch);
}
