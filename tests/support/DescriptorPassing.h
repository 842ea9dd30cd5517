#pragma once

#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>

// Passing a descriptor over a Unix socket with SCM_RIGHTS, in raw calls only.

// One byte with room for one descriptor beside it, as SCM_RIGHTS passes it.
struct DescriptorMessage
{
    char byte = 1;
    iovec data {&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message {};

    DescriptorMessage()
    {
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    DescriptorMessage(const DescriptorMessage&) = delete;
    DescriptorMessage& operator=(const DescriptorMessage&) = delete;
};

// Passes `fd` over the Unix socket `channel`; false with errno set when it could not.
inline bool sendDescriptor(int channel, int fd)
{
    DescriptorMessage sent;
    cmsghdr* header = CMSG_FIRSTHDR(&sent.message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    return ::sendmsg(channel, &sent.message, MSG_NOSIGNAL) == 1;
}

// The descriptor passed over `channel` (close-on-exec), or -1 with errno set.
inline int receiveDescriptor(int channel)
{
    DescriptorMessage received;
    if (::recvmsg(channel, &received.message, MSG_CMSG_CLOEXEC) != 1)
        return -1;
    const cmsghdr* header = CMSG_FIRSTHDR(&received.message);
    if (!header || header->cmsg_type != SCM_RIGHTS) {
        errno = ENOMSG;
        return -1;
    }
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    return fd;
}
