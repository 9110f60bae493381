// Not a test: measures how long the rest of a message can lag behind its
// first piece on a real path, as when a segment is lost and sent again.
// The sender writes each message as two segments at once ("4:", then the
// rest) and waits for the receiver's answer before the next, as moves go;
// the receiver notes when each piece arrives.
//   piece_gap serve PORT            prints "gap MS" for each message, then
//                                   "most MS of N" when the sender is done
//   piece_gap send HOST PORT COUNT
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

int serve(int port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0)
        return 1;
    std::printf("listening\n");
    std::fflush(stdout);
    const int fd = ::accept(listener, nullptr, nullptr);
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::string held;
    double pieceAt = 0;
    double most = 0;
    int messages = 0;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        const double at = nowMs();
        if (held.empty())
            pieceAt = at;
        held.append(buffer, size_t(n));
        while (true) {
            const size_t cr = held.find('\r');
            if (cr == std::string::npos)
                break;
            held.erase(0, cr + 1);
            const double gap = at - pieceAt;
            most = gap > most ? gap : most;
            ++messages;
            std::printf("gap %.0f\n", gap);
            std::fflush(stdout);
            ::send(fd, "ok\r", 3, MSG_NOSIGNAL);
            pieceAt = at;
        }
    }
    std::printf("most %.0f of %d\n", most, messages);
    return 0;
}

int send(const char *host, int port, int count)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, host, &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return 1;
    char answer[16];
    for (int i = 0; i < count; ++i) {
        ::send(fd, "4:", 2, MSG_NOSIGNAL);
        ::send(fd, "8,2[redraw|Show\r", 16, MSG_NOSIGNAL);
        if (::recv(fd, answer, sizeof answer, 0) <= 0)
            return 1;
    }
    ::close(fd);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "serve") == 0)
        return serve(std::atoi(argv[2]));
    if (argc == 5 && std::strcmp(argv[1], "send") == 0)
        return send(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    std::fprintf(stderr, "usage: piece_gap serve PORT | send HOST PORT COUNT\n");
    return 2;
}
