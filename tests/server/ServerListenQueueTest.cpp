// The listening socket's accept queue: a burst of connections (many players at once, or a scheduling
// hiccup of the accepting thread) must queue up rather than have their SYNs dropped, which costs each
// dropped client a one-second retransmission wait.
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "ServerTestSupport.h"

namespace {

// The accept-queue limit the kernel keeps for the IPv4 TCP socket listening on `port`, read through
// the socket diagnostics interface; nothing when that interface is not available.
std::optional<unsigned> ListenBacklog(int port) {
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return std::nullopt;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = 1u << 10;  // TCP_LISTEN
    std::optional<unsigned> backlog;
    if (send(fd, &message, sizeof message, 0) == static_cast<ssize_t>(sizeof message)) {
        alignas(nlmsghdr) char buffer[16384];
        bool done = false;
        while (!done) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            int left = static_cast<int>(n);
            for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
                if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                const auto* entry = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
                if (ntohs(entry->id.idiag_sport) == port) backlog = entry->idiag_wqueue;
            }
        }
    }
    close(fd);
    return backlog;
}

TEST(ServerListenQueue, ABurstOfConnectionsFindsRoomInTheAcceptQueue) {
    RunningServer s;
    const auto backlog = ListenBacklog(s.port());
    if (!backlog) GTEST_SKIP() << "socket diagnostics not available here";
    EXPECT_GE(*backlog, 128u);
    // The raised queue changes nothing else: requests are still answered.
    EXPECT_TRUE(s.Ranking("0123456789ABCDEF0123456789ABCDEF"));
}

}  // namespace
