// Names of the client states as the diagnostics histogram prints them.
#include "crawl/httpclient.h"

// Returns each HttpState's enumerator name spelled the same way; the eleven cases match
// kHttpStateCount, and a new state needs its own case here.
const char* httpStateName(HttpState state)
{
    switch (state) {
    case HttpState::Ready: return "Ready";
    case HttpState::NotConnected: return "NotConnected";
    case HttpState::Connected: return "Connected";
    case HttpState::DnsLookup: return "DnsLookup";
    case HttpState::DnsLookupDone: return "DnsLookupDone";
    case HttpState::WaitingHeader: return "WaitingHeader";
    case HttpState::WaitingBody: return "WaitingBody";
    case HttpState::BodyReceived: return "BodyReceived";
    case HttpState::WaitingProxyConnect: return "WaitingProxyConnect";
    case HttpState::Closing: return "Closing";
    case HttpState::Aborting: return "Aborting";
    }
    // Reached only for a value outside the enumerators, such as a cast integer; the caller then
    // gets an empty name, not a null pointer.
    return "";
}
