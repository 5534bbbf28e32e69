/*
 * Turns on SO_REUSEADDR, and nothing else, for one socket.
 */
#include "devtools/listen_socket.h"

#include <sys/socket.h>

namespace devtools {

void ReuseAddressOnly(int socket) {
  int yes = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace devtools
