#pragma once
// The socket options of the development HTTP servers' listening sockets,
// handed to cpp-httplib's set_socket_options by each of them.
namespace devtools {

// Address reuse only (a restarted server binds its port at once): the
// library's default adds SO_REUSEPORT, with which a second server on a port
// in use would share it (requests then alternate between the two) instead
// of being refused.
void ReuseAddressOnly(int socket);

}  // namespace devtools
