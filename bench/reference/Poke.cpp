// What the bundle's launcher does for the references of bench/reference/
// BareWindows: a plain C++ program (no Qt) that connects to a local socket,
// sends its one argument, waits for the answer and exits.
//
//   Poke SOCKET WORD

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(argv[1]) >= sizeof address.sun_path)
        return 2;
    std::strcpy(address.sun_path, argv[1]);
    const int channel = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (channel < 0 || connect(channel, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return 1;
    const std::size_t length = std::strlen(argv[2]);
    char line[64];
    if (length + 1 > sizeof line)
        return 2;
    std::memcpy(line, argv[2], length);
    line[length] = '\n';
    if (write(channel, line, length + 1) != ssize_t(length + 1))
        return 1;
    char answer = 0;
    const bool answered = read(channel, &answer, 1) == 1;
    close(channel);
    return answered ? 0 : 1;
}
