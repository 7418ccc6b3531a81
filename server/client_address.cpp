// Addresses compared as inet_pton reads them, so "::1" and "0:0::1" or a
// mapped IPv4 are one client.
#include "server/client_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace server {

namespace {

// Strips spaces and tabs from both ends of text[start, end). An empty or all-blank range gives "",
// which canonicalAddress then rejects.
std::string trimmed(const std::string& text, std::size_t start, std::size_t end) {
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(start, end - start);
}

}  // namespace

bool canonicalAddress(const std::string& text, std::string& canonical) {
  char out[INET6_ADDRSTRLEN];
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    canonical = inet_ntop(AF_INET, &v4, out, sizeof out);
    return true;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
    canonical = inet_ntop(AF_INET, &v4, out, sizeof out);
  } else {
    canonical = inet_ntop(AF_INET6, &v6, out, sizeof out);
  }
  return true;
}

std::string clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const std::set<std::string>& trustedProxies) {
  std::string from = peer;
  // A peer that is no address stays as given, and such a peer can never match a trusted proxy.
  canonicalAddress(peer, from);
  if (trustedProxies.count(from) == 0) return from;
  std::vector<std::string> hops;
  for (const std::string& header : forwardedFor) {
    // The `<=` also visits the piece after a last comma, so "a, b," gives three hops, the last one
    // empty.
    for (std::size_t start = 0; start <= header.size();) {
      std::size_t end = header.find(',', start);
      if (end == std::string::npos) end = header.size();
      hops.push_back(trimmed(header, start, end));
      start = end + 1;
    }
  }
  std::string client = from;
  for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
    std::string address;
    // One unreadable hop, an empty one included, discards the whole header and falls back to the
    // peer.
    if (!canonicalAddress(*hop, address)) return from;
    client = address;
    if (trustedProxies.count(address) == 0) break;
  }
  return client;
}

}  // namespace server
