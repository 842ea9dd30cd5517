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
// Each writes what it made (the socket, the file) before it serves, and runs until SIGTERM.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mqueue.h>
#include <poll.h>
#include <string>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stopping = 0;

void stopOnTerm()
{
    struct sigaction action
    {
    };
    action.sa_handler = [](int) { g_stopping = 1; };
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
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
    std::fputs("usage: qv-probe-stand-ins stream-daemon <path> | datagram-daemon <path> @<name> <record> | "
               "ipc-holder <file> <runs>\n",
        stderr);
    return 2;
}
