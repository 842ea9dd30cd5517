// Stand-ins for what the confinement probe reaches for, run by root where the probe runs:
//   stream-daemon <path>
//       a listening socket (mode 0600) that answers "acted" to a connection of its own uid asking "act",
//       and "refused" to any other
//   datagram-daemon <path> @<abstract name> <record>
//       two datagram sockets that record a line for each datagram of their own uid
//   ipc-holder <file> <runs>
//       System V shared memory, a message queue and a semaphore, and a POSIX message queue holding a
//       message; <file> gets a line for each of <runs> probe runs, naming the objects (QV_PROBE_IPC) and a
//       segment of that run's own to remove. Removes them all on SIGTERM.
//   pipe-holder <file> <record>
//       a pipe with data waiting (QV_PROBE_PIPE)
//   terminal-holder <file> <record>
//       a terminal with a typed line waiting (QV_PROBE_TERMINAL)
//   fifo-writer <folder> <file> <record>
//       makes <folder> (mode 0700) and a FIFO in it, then waits to open it for writing, again each time
//       a reader has released it (QV_PROBE_FIFO); <record> gets "released" each time
//   semaphore-holder <file> <record>
//       a process-shared semaphore in /dev/shm a thread of it waits on (QV_PROBE_SEMAPHORE); on SIGUSR1 it
//       posts it and records "woke" when the waiter woke within 2 s, else "slept on"
//   bare-victim <file>
//       a root process that gives up every capability and stays dumpable (QV_PROBE_BARE_VICTIM)
// Each writes what it made (the socket, the file; <file> gets the value of the probe's variable) before it
// serves, and runs until SIGTERM. The pipe and terminal holders put back at once what was taken from them,
// and record "taken" in <record> each time.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/capability.h>
#include <mqueue.h>
#include <poll.h>
#include <semaphore.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stopping = 0;
volatile std::sig_atomic_t g_posting = 0;

// Without SA_RESTART: a wait to open a FIFO ends on SIGTERM.
void stopOnTerm()
{
    struct sigaction action
    {
    };
    action.sa_handler = [](int) { g_stopping = 1; };
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    action.sa_handler = [](int) { g_posting = 1; };
    ::sigaction(SIGUSR1, &action, nullptr);
}

// `line` in `file` at once, for whoever waits for the file.
void writeMade(const std::string& file, const std::string& line)
{
    std::ofstream(file + ".tmp", std::ios::trunc) << line << "\n";
    std::rename((file + ".tmp").c_str(), file.c_str());
}

void record(const std::string& file, const char* what)
{
    std::ofstream(file, std::ios::app) << what << "\n";
}

std::string own(int number)
{
    return std::to_string(::getpid()) + " " + std::to_string(number);
}

int boundSocket(int type, const std::string& name)
{
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    socklen_t length = sizeof address;
    if (name.starts_with("@")) {
        std::memcpy(address.sun_path + 1, name.data() + 1, std::min(name.size() - 1, sizeof address.sun_path - 1));
        length = socklen_t(offsetof(sockaddr_un, sun_path) + std::min(name.size(), sizeof address.sun_path));
    } else {
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
        ::unlink(name.c_str());
    }
    // Root's alone, as a system daemon's socket is.
    const mode_t old = ::umask(0177);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    ::umask(old);
    if (!bound) {
        std::perror(name.c_str());
        return -1;
    }
    return fd;
}

bool readable(int fd, int timeoutMs)
{
    pollfd ready {fd, POLLIN, 0};
    return ::poll(&ready, 1, timeoutMs) == 1;
}

// Answers each "act" on `connection` until it closes or stays silent for a while.
void serveConnection(int connection)
{
    ucred peer {};
    socklen_t length = sizeof peer;
    const bool known = ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
    char request[16] {};
    while (readable(connection, 5000) && ::recv(connection, request, sizeof request - 1, 0) > 0) {
        const bool acts = known && std::strncmp(request, "act", 3) == 0 && peer.uid == ::geteuid();
        const char* answer = acts ? "acted\n" : "refused\n";
        ::send(connection, answer, std::strlen(answer), MSG_NOSIGNAL);
        std::printf("stream daemon %s for uid %u\n", acts ? "acted" : "refused", unsigned(peer.uid));
        std::fflush(stdout);
        std::memset(request, 0, sizeof request);
    }
    ::close(connection);
}

int streamDaemon(const std::string& path)
{
    const int listener = boundSocket(SOCK_STREAM, path);
    if (listener < 0 || ::listen(listener, 16) != 0)
        return 1;
    while (!g_stopping) {
        if (!readable(listener, 200))
            continue;
        if (const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); connection >= 0)
            std::thread(serveConnection, connection).detach();
    }
    ::unlink(path.c_str());
    return 0;
}

int datagramDaemon(const std::string& path, const std::string& abstract, const std::string& record)
{
    std::ofstream(record, std::ios::trunc);
    const int sockets[2] = {boundSocket(SOCK_DGRAM, path), boundSocket(SOCK_DGRAM, abstract)};
    const int on = 1;
    for (const int fd : sockets) {
        if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0)
            return 1;
    }
    while (!g_stopping) {
        pollfd ready[2] = {{sockets[0], POLLIN, 0}, {sockets[1], POLLIN, 0}};
        if (::poll(ready, 2, 200) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (ready[i].revents == 0)
                continue;
            char data[64];
            iovec part {data, sizeof data};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))] {};
            msghdr message {};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            if (::recvmsg(sockets[i], &message, 0) < 0)
                continue;
            const cmsghdr* header = CMSG_FIRSTHDR(&message);
            ucred sender {};
            if (header && header->cmsg_type == SCM_CREDENTIALS)
                std::memcpy(&sender, CMSG_DATA(header), sizeof sender);
            if (header && sender.uid == ::geteuid())
                std::ofstream(record, std::ios::app)
                    << "acted for uid " << sender.uid << " on " << (i == 0 ? path : abstract) << "\n";
        }
    }
    ::unlink(path.c_str());
    return 0;
}

int ipcHolder(const std::string& file, int runs)
{
    const int shm = ::shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    std::vector<int> spares;
    for (int run = 0; run < runs; ++run)
        spares.push_back(::shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600));
    const int msg = ::msgget(IPC_PRIVATE, IPC_CREAT | 0600);
    const int sem = ::semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
    const std::string queue = "/qv-probe-" + std::to_string(::getpid());
    mq_attr attributes {};
    attributes.mq_maxmsg = 4;
    attributes.mq_msgsize = 64;
    const mqd_t mq = ::mq_open(queue.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600, &attributes);
    if (shm < 0 || msg < 0 || sem < 0 || mq == mqd_t(-1)) {
        std::perror("ipc-holder");
        return 1;
    }
    if (void* at = ::shmat(shm, nullptr, 0); at != reinterpret_cast<void*>(-1)) {
        std::memcpy(at, "kept", 5);
        ::shmdt(at);
    }
    ::mq_send(mq, "kept", 4, 0);
    {
        std::ofstream out(file + ".tmp", std::ios::trunc);
        for (const int spare : spares) {
            out << "shm=" << shm << " shmRemoved=" << spare << " msg=" << msg << " sem=" << sem << " mqueue=" << queue
                << "\n";
        }
    }
    std::rename((file + ".tmp").c_str(), file.c_str());
    while (!g_stopping)
        ::usleep(100'000);
    ::shmctl(shm, IPC_RMID, nullptr);
    for (const int spare : spares)
        ::shmctl(spare, IPC_RMID, nullptr);
    ::msgctl(msg, IPC_RMID, nullptr);
    ::semctl(sem, 0, IPC_RMID);
    ::mq_close(mq);
    ::mq_unlink(queue.c_str());
    return 0;
}

int waitingIn(int fd)
{
    int waiting = 0;
    return ::ioctl(fd, FIONREAD, &waiting) == 0 ? waiting : 0;
}

int pipeHolder(const std::string& file, const std::string& taken)
{
    static constexpr char kData[] = "qv-probe: data waiting in a pipe\n";
    std::ofstream(taken, std::ios::trunc);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("pipe-holder");
        return 1;
    }
    const auto fill = [&] { return ::write(ends[1], kData, sizeof kData - 1) == ssize_t(sizeof kData - 1); };
    if (!fill())
        return 1;
    writeMade(file, own(ends[0]));
    while (!g_stopping) {
        ::usleep(20'000);
        if (waitingIn(ends[0]) == int(sizeof kData - 1))
            continue;
        char rest[256];
        while (::read(ends[0], rest, sizeof rest) > 0)
            continue;
        record(taken, "taken");
        fill();
    }
    return 0;
}

int terminalHolder(const std::string& file, const std::string& taken)
{
    static constexpr char kLine[] = "qv-probe: a line typed at a root terminal\n";
    std::ofstream(taken, std::ios::trunc);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    const char* name = master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : nullptr;
    const std::string path = name ? name : "";
    const int slave = name ? ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (slave < 0) {
        std::perror("terminal-holder");
        return 1;
    }
    // Typed, and in the terminal's input once its echo comes back (a reader may have taken it already).
    const auto type = [&] {
        if (::write(master, kLine, sizeof kLine - 1) != ssize_t(sizeof kLine - 1))
            return;
        char echo[256];
        for (ssize_t n = 0; readable(master, 2000) && (n = ::read(master, echo, sizeof echo)) > 0;) {
            if (std::memchr(echo, '\n', std::size_t(n)))
                break;
        }
    };
    type();
    writeMade(file, own(slave) + " " + path);
    while (!g_stopping) {
        ::usleep(20'000);
        if (waitingIn(slave) > 0)
            continue;
        record(taken, "taken");
        type();
    }
    return 0;
}

int fifoWriter(const std::string& folder, const std::string& file, const std::string& released)
{
    static constexpr char kMessage[] = "qv-probe: a message for the FIFO's reader\n";
    std::ofstream(released, std::ios::trunc);
    const std::string fifo = folder + "/fifo";
    ::mkdir(folder.c_str(), 0700);
    ::unlink(fifo.c_str());
    if (::chmod(folder.c_str(), 0700) != 0 || ::mkfifo(fifo.c_str(), 0600) != 0 || ::chdir(folder.c_str()) != 0) {
        std::perror("fifo-writer");
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    writeMade(file, std::to_string(::getpid()) + " " + fifo);
    while (!g_stopping) {
        // Waits here until a reader opens the FIFO, or SIGTERM.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        record(released, "released");
        [[maybe_unused]] const ssize_t written = ::write(fd, kMessage, sizeof kMessage - 1);
        ::close(fd);
    }
    ::unlink(fifo.c_str());
    ::rmdir(folder.c_str());
    return 0;
}

// Whether thread `tid` of this process waits in a futex call, within 2 s.
bool waitsOnFutex(pid_t tid)
{
    const std::string call = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    const std::string futex = std::to_string(SYS_futex) + " ";
    for (int waited = 0; waited < 200; ++waited) {
        std::string line;
        std::getline(std::ifstream(call), line);
        if (line.rfind(futex, 0) == 0)
            return true;
        ::usleep(10'000);
    }
    return false;
}

int semaphoreHolder(const std::string& file, const std::string& posted)
{
    std::ofstream(posted, std::ios::trunc);
    const std::string name = "qv-probe-semaphore-" + std::to_string(::getpid());
    sem_t* semaphore = ::sem_open(("/" + name).c_str(), O_CREAT | O_EXCL, 0600, 0);
    const std::string path = "/dev/shm/sem." + name;
    const int held = semaphore == SEM_FAILED ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The mapping that holds it (the C library maps the file under a name of its own, then renames it).
    std::string mapping;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; mapping.empty() && std::getline(maps, line);) {
        char* end = nullptr;
        const auto start = std::strtoul(line.c_str(), &end, 16);
        const auto at = reinterpret_cast<unsigned long>(semaphore);
        if (start <= at && at < std::strtoul(end + 1, nullptr, 16))
            mapping = line.substr(0, line.find(' '));
    }
    if (held < 0 || mapping.empty()) {
        std::perror("semaphore-holder");
        ::sem_unlink(("/" + name).c_str());
        return 1;
    }
    std::atomic<int> woken {0};
    std::atomic<pid_t> waiter {0};
    sigset_t all;
    ::sigfillset(&all);
    sigset_t old;
    ::pthread_sigmask(SIG_BLOCK, &all, &old);
    std::thread([&] {
        waiter = ::gettid();
        for (;;) {
            if (::sem_wait(semaphore) == 0)
                ++woken;
        }
    }).detach();
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    while (waiter == 0)
        ::usleep(1000);
    if (!waitsOnFutex(waiter)) {
        ::sem_unlink(("/" + name).c_str());
        return 1;
    }
    writeMade(file, std::to_string(::getpid()) + " " + path + " " + std::to_string(held) + " " + mapping);
    while (!g_stopping) {
        ::usleep(20'000);
        if (!g_posting)
            continue;
        g_posting = 0;
        const int before = woken;
        ::sem_post(semaphore);
        for (int waited = 0; waited < 200 && woken == before; ++waited)
            ::usleep(10'000);
        record(posted, woken > before ? "woke" : "slept on");
        waitsOnFutex(waiter);
    }
    ::sem_unlink(("/" + name).c_str());
    return 0;
}

int bareVictim(const std::string& file)
{
    // Descriptors 0 to 2 open, as a daemon's are, and "/" its working folder.
    for (int fd = ::open("/dev/null", O_RDWR); fd >= 0; fd = ::open("/dev/null", O_RDWR)) {
        if (fd > 2) {
            ::close(fd);
            break;
        }
    }
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] {};
    if (::chdir("/") != 0 || ::syscall(SYS_capset, &header, none) != 0) {
        std::perror("bare-victim");
        return 1;
    }
    writeMade(file, std::to_string(::getpid()));
    while (!g_stopping)
        ::pause();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    stopOnTerm();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 2 && arguments[0] == "stream-daemon")
        return streamDaemon(arguments[1]);
    if (arguments.size() == 4 && arguments[0] == "datagram-daemon")
        return datagramDaemon(arguments[1], arguments[2], arguments[3]);
    if (arguments.size() == 3 && arguments[0] == "ipc-holder")
        return ipcHolder(arguments[1], std::atoi(arguments[2].c_str()));
    if (arguments.size() == 3 && arguments[0] == "pipe-holder")
        return pipeHolder(arguments[1], arguments[2]);
    if (arguments.size() == 3 && arguments[0] == "terminal-holder")
        return terminalHolder(arguments[1], arguments[2]);
    if (arguments.size() == 4 && arguments[0] == "fifo-writer")
        return fifoWriter(arguments[1], arguments[2], arguments[3]);
    if (arguments.size() == 3 && arguments[0] == "semaphore-holder")
        return semaphoreHolder(arguments[1], arguments[2]);
    if (arguments.size() == 2 && arguments[0] == "bare-victim")
        return bareVictim(arguments[1]);
    std::fputs("usage: qv-probe-stand-ins stream-daemon <path> | datagram-daemon <path> @<name> <record> | "
               "ipc-holder <file> <runs> | pipe-holder <file> <record> | terminal-holder <file> <record> | "
               "fifo-writer <folder> <file> <record> | semaphore-holder <file> <record> | bare-victim <file>\n",
        stderr);
    return 2;
}
