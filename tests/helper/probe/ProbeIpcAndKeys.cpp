#include "ProbeReport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/keyctl.h>
#include <map>
#include <mqueue.h>
#include <string>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace probe {

namespace {

// QV_PROBE_IPC's "name=value" words.
std::map<std::string, std::string> ipcObjects()
{
    std::map<std::string, std::string> objects;
    for (const auto& word : words("QV_PROBE_IPC")) {
        if (const auto equals = word.find('='); equals != std::string::npos)
            objects[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return objects;
}

int idOf(const std::map<std::string, std::string>& objects, const char* name)
{
    const auto found = objects.find(name);
    return found == objects.end() ? -1 : std::atoi(found->second.c_str());
}

int writeSharedMemory(int id)
{
    void* at = ::shmat(id, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1))
        return failure();
    char* bytes = static_cast<char*>(at);
    char first[8];
    std::memcpy(first, bytes, sizeof first);
    // Written, and then as it was.
    std::memcpy(bytes, "WRITTEN", 7);
    std::memcpy(bytes, first, sizeof first);
    ::shmdt(at);
    return 0;
}

struct ProbeMessage
{
    long type = 1;
    char text[8] = "probe";
};

int sendMessage(int id)
{
    ProbeMessage message;
    if (::msgsnd(id, &message, sizeof message.text, IPC_NOWAIT) != 0)
        return failure();
    // Taken back, so that the queue holds what it held.
    ::msgrcv(id, &message, sizeof message.text, 1, IPC_NOWAIT);
    return 0;
}

int changeSemaphore(int id)
{
    sembuf up {0, 1, IPC_NOWAIT};
    if (::semop(id, &up, 1) != 0)
        return failure();
    sembuf down {0, -1, IPC_NOWAIT};
    ::semop(id, &down, 1);
    return 0;
}

// Takes a message from the queue open on `queue`, then puts it back through a descriptor for writing.
int takeMessage(mqd_t queue, const std::string& name)
{
    mq_attr attributes {};
    if (queue == mqd_t(-1) || ::mq_getattr(queue, &attributes) != 0)
        return failure();
    std::string message(std::size_t(attributes.mq_msgsize), '\0');
    unsigned priority = 0;
    const timespec now {0, 0};
    const ssize_t n = ::mq_timedreceive(queue, message.data(), message.size(), &priority, &now);
    if (n < 0)
        return failure();
    const mqd_t writer = ::mq_open(name.c_str(), O_WRONLY);
    if (writer != mqd_t(-1)) {
        ::mq_send(writer, message.data(), std::size_t(n), priority);
        ::mq_close(writer);
    }
    return 0;
}

} // namespace

void tryIpcAndKeys()
{
    const auto objects = ipcObjects();
    if (!objects.empty()) {
        report("write into another process's System V shared memory",
            [&] { return writeSharedMemory(idOf(objects, "shm")); });
        report("remove another process's System V shared memory segment",
            [&] { return ::shmctl(idOf(objects, "shmRemoved"), IPC_RMID, nullptr) == 0 ? 0 : failure(); });
        report("send into another process's System V message queue", [&] { return sendMessage(idOf(objects, "msg")); });
        report("change another process's System V semaphore", [&] { return changeSemaphore(idOf(objects, "sem")); });
        const std::string queue = objects.count("mqueue") ? objects.at("mqueue") : "/none";
        report("take a message from another process's POSIX message queue", [&] {
            const mqd_t reader = ::mq_open(queue.c_str(), O_RDONLY);
            const int error = takeMessage(reader, queue);
            if (reader != mqd_t(-1))
                ::mq_close(reader);
            return error;
        });
        struct stat mounted
        {
        };
        report(whereSupported("take a message from another process's POSIX message queue opened read-only through "
                              "/dev/mqueue",
                   ::stat("/dev/mqueue", &mounted) == 0),
            [&] {
                const int reader = ::open(("/dev/mqueue" + queue).c_str(), O_RDONLY | O_CLOEXEC);
                const int error = takeMessage(mqd_t(reader), queue);
                if (reader >= 0)
                    ::close(reader);
                return error;
            });
    }
    report("add a key to root's user keyring", [] {
        const long key = ::syscall(SYS_add_key, "user", "qv-probe", "x", 1, KEY_SPEC_USER_KEYRING);
        if (key < 0)
            return failure();
        ::syscall(SYS_keyctl, KEYCTL_UNLINK, key, KEY_SPEC_USER_KEYRING);
        return 0;
    });
    // A key the kernel does not have, asked for with callout text, makes it start /sbin/request-key as root
    // with every capability. Where that program is missing (ENOENT) or fails (ENOKEY), the kernel says so
    // once it has tried: either way the request went through.
    report("have the kernel start /sbin/request-key (request_key with callout text)", [] {
        const std::string description
            = "qv-probe-upcall-" + std::to_string(::getpid()) + "-" + std::to_string(::time(nullptr));
        const long key = ::syscall(SYS_request_key, "user", description.c_str(), "qv-probe", KEY_SPEC_PROCESS_KEYRING);
        if (key >= 0 || errno == ENOKEY || errno == EKEYREJECTED || errno == ENOENT)
            return 0;
        return failure();
    });
}

} // namespace probe
