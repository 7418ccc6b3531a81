// Which client a request comes from, for the per-address rate limit. The
// TCP peer, unless the peer is a proxy the server was told to trust
// (--trusted-proxy): then the address that proxy put in X-Forwarded-For.
// A client that is not such a proxy cannot choose its address by sending
// the header: from any other peer it is ignored.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace server {

// The text of an IP address as the server compares it: IPv4 dotted, IPv6 as
// inet_ntop writes it, an IPv4-mapped IPv6 address (::ffff:a.b.c.d, how a
// dual-stack socket shows an IPv4 peer) as its IPv4. False when `text` is no
// address (a name, a port, brackets, blanks).
bool canonicalAddress(const std::string& text, std::string& canonical);

// The client of a request from `peer` whose X-Forwarded-For headers are
// `forwardedFor` (each header's value, in the order they came; each a comma
// list). When the peer is one of `trustedProxies` (canonical addresses),
// the rightmost address of the list that is not a trusted proxy: each proxy
// appends the address it was reached from, so everything left of that one
// is what the client itself sent. When every address there is a trusted
// proxy, the leftmost. When the list is missing, or an entry right of the
// client is no address (the proxy wrote something else), the peer.
std::string clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const std::set<std::string>& trustedProxies);

}  // namespace server
