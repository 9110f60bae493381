// Holds a TCP port the way another program on the machine would, so that the
// test command can prove the suite never needs the game's port.
// Usage: port_holder PORT   (runs until killed; 0 holds any free port, which
// the line "holding port N" names)
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const int port = std::atoi(argv[1]);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 5) != 0) {
        // Someone else holds it already, which serves as well.
        std::printf("port %d is already held: %s\n", port, std::strerror(errno));
        return 0;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    std::printf("holding port %d\n", int(ntohs(address.sin_port)));
    std::fflush(stdout);
    for (;;)
        ::pause();
}
