/*
 * Decides which connections the server takes and which it closes to make room. admit enters a
 * newcomer as waiting, welcome and unwelcome move it between its guest's two counts, and release
 * or evict takes it out. The counts in m_guests must change together with m_entries, since they
 * decide who gives way. The computer itself has an empty guest name: only the total limits it, and
 * it is never evicted. Nothing here locks, so calls must not overlap.
 */
#include "connection_limits.h"

#include "connection_slot.h"
#include "guest_address.h"

#include <algorithm>

ConnectionLimits::ConnectionLimits(const PhoneServerLimits &limits, HoldsLetter holdsLetter)
    : m_limits(limits)
    , m_holdsLetter(std::move(holdsLetter))
{
}

std::unique_ptr<ConnectionSlot> ConnectionLimits::admit(const boost::asio::ip::address &peer, std::string &refusal)
{
    const std::string guest = isThisComputer(peer) ? std::string() : guestOf(peer);
    if (!guest.empty()) {
        // The token is spent before the later checks, so a newcomer refused by those has still
        // used one of its address's arrivals.
        if (!arrives(guest, std::chrono::steady_clock::now())) {
            refusal = "more new connections from that address than " + std::to_string(m_limits.connectionBurst)
                      + " at once and " + std::to_string(m_limits.connectionsPerSecond) + " a second";
            return nullptr;
        }
        const auto known = m_guests.find(guest);
        if (known != m_guests.end() && known->second.waiting >= m_limits.connectionsPerAddress) {
            refusal = std::to_string(known->second.waiting)
                      + " connections from that address wait to be welcomed, the most one address may hold";
            return nullptr;
        }
    }
    if (m_entries.size() >= m_limits.connections && !evictForNewcomer(guest)) {
        refusal
            = std::to_string(m_entries.size()) + " connections, the most the server takes, and none to close for it";
        return nullptr;
    }
    // Ids only grow, so the map's order is the order of arrival, which oldestLetterless relies on.
    // Starting at 1 leaves 0 free to mean that no connection is excepted.
    const SlotId id = m_nextId++;
    m_entries[id].guest = guest;
    if (!guest.empty())
        ++m_guests[guest].waiting;
    return std::make_unique<ConnectionSlot>(shared_from_this(), id, guestOf(peer));
}

// A bucket of connectionBurst tokens, filled at connectionsPerSecond: each new connection takes one.
bool ConnectionLimits::arrives(const std::string &guest, Time now)
{
    const double burst = static_cast<double>(m_limits.connectionBurst);
    if (m_arrivals.size() > 4096) {
        // Guests whose bucket has filled again are as if never seen.
        std::erase_if(m_arrivals, [&](const auto &entry) {
            const double elapsed = std::chrono::duration<double>(now - entry.second.at).count();
            return entry.second.tokens + elapsed * m_limits.connectionsPerSecond >= burst;
        });
    }
    auto [it, fresh] = m_arrivals.try_emplace(guest, Arrivals{burst, now});
    Arrivals &arrivals = it->second;
    if (!fresh) {
        const double elapsed = std::chrono::duration<double>(now - arrivals.at).count();
        // With a burst of 10 and 2 a second, a bucket left at 0.5 holds 3.5 after 1.5 seconds, and
        // no more than 10 however long it rests.
        arrivals.tokens = std::min(burst, arrivals.tokens + elapsed * m_limits.connectionsPerSecond);
        arrivals.at = now;
    }
    // A refused arrival takes nothing, so trying again early does not set back the refill.
    if (arrivals.tokens < 1)
        return false;
    arrivals.tokens -= 1;
    return true;
}

std::size_t ConnectionLimits::held(const std::string &guest) const
{
    const auto it = m_guests.find(guest);
    return it == m_guests.end() ? 0 : it->second.waiting + it->second.welcomed;
}

// A guest with 3 connections counts as 4 with the newcomer, so only a guest with 5 or more gives
// way. Without that extra one, two guests could go on taking the same place from each other. For
// the computer itself the bar is 0, so any guest may give way.
bool ConnectionLimits::evictForNewcomer(const std::string &guest)
{
    // The guest holding the most, with the newcomer counted with its own.
    const std::size_t own = guest.empty() ? 0 : held(guest) + 1;
    std::vector<std::pair<std::size_t, std::string>> heaviest;
    for (const auto &[name, counts] : m_guests) {
        if (name != guest && counts.waiting + counts.welcomed > own)
            heaviest.emplace_back(counts.waiting + counts.welcomed, name);
    }
    std::sort(heaviest.begin(), heaviest.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // The heaviest guest may have a letter on every welcomed connection and none waiting; then the
    // next heaviest is tried.
    for (const auto &[count, name] : heaviest) {
        auto victim = oldestLetterless(name, false, 0);
        const auto welcomed = oldestLetterless(name, true, 0);
        // The smaller id is the older connection, whether waiting or welcomed.
        if (victim == m_entries.end() || (welcomed != m_entries.end() && welcomed->first < victim->first))
            victim = welcomed;
        if (victim != m_entries.end()) {
            evict(victim, "to make room for another guest: the server is full, and that address holds "
                              + std::to_string(count) + " of its connections");
            return true;
        }
    }
    return false;
}

std::map<ConnectionLimits::SlotId, ConnectionLimits::Entry>::iterator
ConnectionLimits::oldestLetterless(const std::string &guest, bool welcomed, SlotId except)
{
    return std::find_if(m_entries.begin(), m_entries.end(), [&](const auto &entry) {
        const Entry &e = entry.second;
        // The room is asked about welcomed connections only; a waiting one counts as letterless.
        return entry.first != except && e.guest == guest && e.welcomed == welcomed
               && !(e.welcomed && m_holdsLetter(e.connection));
    });
}

void ConnectionLimits::uncount(const Entry &entry)
{
    if (entry.guest.empty())
        return;
    const auto it = m_guests.find(entry.guest);
    if (it == m_guests.end())
        return;
    // The entry's own flag picks the count, so the flag and the counts must change together.
    --(entry.welcomed ? it->second.welcomed : it->second.waiting);
    if (it->second.waiting + it->second.welcomed == 0)
        m_guests.erase(it);
}

// The entry goes at once, so that its place is free before its connection closes.
void ConnectionLimits::evict(std::map<SlotId, Entry>::iterator entry, std::string_view why)
{
    // Taken out first, since erasing destroys the entry, and called last, when the books are
    // already settled. The slot's later release finds no entry and counts nothing twice.
    Evict close = std::move(entry->second.evict);
    uncount(entry->second);
    m_entries.erase(entry);
    if (close)
        close(why);
}

void ConnectionLimits::release(SlotId id)
{
    if (const auto it = m_entries.find(id); it != m_entries.end()) {
        uncount(it->second);
        m_entries.erase(it);
    }
}

void ConnectionLimits::onEvict(SlotId id, ConnectionId connection, Evict evict)
{
    if (const auto it = m_entries.find(id); it != m_entries.end()) {
        it->second.connection = connection;
        it->second.evict = std::move(evict);
    }
}

bool ConnectionLimits::welcome(SlotId id)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return false; // closed to make room already
    Entry &entry = it->second;
    if (entry.welcomed)
        return true;
    if (!entry.guest.empty()) {
        // This reference survives the evict below: the connection itself still counts as waiting,
        // so its guest's total cannot reach 0 and be erased.
        Guest &guest = m_guests[entry.guest];
        // The newest letterless connection of a guest stays: the oldest is
        // likely a phone's that dropped unseen, or a tab left behind.
        std::size_t choosing = 0;
        for (const auto &[other, e] : m_entries)
            choosing += other != id && e.guest == entry.guest && e.welcomed && !m_holdsLetter(e.connection);
        // With choosingPerAddress at 2, a third letterless connection closes the oldest of the two
        // before it. The second limit counts phones with letters too.
        if (choosing >= m_limits.choosingPerAddress || guest.welcomed >= m_limits.phonesPerAddress) {
            const auto oldest = oldestLetterless(entry.guest, true, id);
            // Every other welcomed connection of the guest holds a letter, so this one is refused
            // and stays waiting.
            if (oldest == m_entries.end())
                return false;
            evict(oldest, "a newer connection from that address chooses a letter");
        }
        --guest.waiting;
        ++guest.welcomed;
    }
    entry.welcomed = true;
    return true;
}

void ConnectionLimits::unwelcome(SlotId id)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end() || !it->second.welcomed)
        return;
    it->second.welcomed = false;
    if (!it->second.guest.empty()) {
        Guest &guest = m_guests[it->second.guest];
        --guest.welcomed;
        ++guest.waiting;
    }
}

bool ConnectionLimits::admitMessage(SlotId id)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end() || it->second.guest.empty())
        return true;
    // One window serves all the guest's connections, so opening more of them gives no larger
    // share.
    return m_guests[it->second.guest].messages.admit(m_limits.guestMessagesPerSecond, std::chrono::steady_clock::now());
}
