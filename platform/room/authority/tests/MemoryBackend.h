// An in-memory stand-in for the servers behind the room authority's core: streams with their
// acknowledgements held until released, the directory with compare-and-set, the consumers asked
// for, the connections the "server" knows, and every message the core published.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/room/auth/RoomSubjects.h"
#include "platform/room/authority/RoomAuthorityCore.h"

namespace plat::authtest {

// Lets a test drive the room authority's core without servers: the core's calls change plain maps
// and lists that the test reads or edits directly. Streams number their records from 1 without
// gaps, so a stream's size is also its last sequence, and Store's check rests on that. Store only
// queues its outcome; the core learns of it when the test calls Acknowledge, so other events can
// be played in between. Directory writes and connection queries answer at once, and three flags
// make calls fail on demand. Nothing is locked, so core and backend belong on one thread.
class MemoryBackend final : public RoomAuthorityBackend {
public:
    struct Sent {
        std::string m_Subject;
        std::vector<std::uint8_t> m_Bytes;
    };
    struct Ack {
        std::string m_Subject;
        bool m_Ok;
        std::uint64_t m_Sequence;
    };

    void Publish(const std::string& subject, std::vector<std::uint8_t> bytes) override {
        m_Sent.push_back({subject, std::move(bytes)});
    }
    void Write(LogLevel, const std::string& text) override { m_Log.push_back(text); }
    bool CreateRoomStream(const std::string& inc, const std::string& subject, std::vector<std::uint8_t> first,
                          std::string&) override {
        if (m_FailStreams) return false;
        // The first record takes sequence 1, so the next Store must expect 1. No acknowledgement
        // is queued for it, and an existing stream of the same name is replaced.
        m_Streams[inc] = {StoredMessage{subject, std::move(first), 1}};
        return true;
    }
    void DeleteRoomStream(const std::string& inc) override {
        m_Streams.erase(inc);
        std::erase_if(m_Deliveries, [&](const auto& d) { return d.first.first == inc; });
    }
    bool Store(const std::string& subject, std::vector<std::uint8_t> bytes, std::uint64_t expectLast) override {
        // The incarnation is cut from a fixed place, 17 characters after the first four, so this
        // depends on the layout of record subjects.
        const std::string inc = subject.substr(4, 17);
        auto it = m_Streams.find(inc);
        if (it == m_Streams.end()) return false;
        // With three records stored, expecting 3 stores the fourth and acknowledges 4; expecting 2
        // stores nothing and queues a refusal with sequence 0. Both return true, because the
        // message was sent.
        const bool ok = !m_RefuseStores && it->second.size() == expectLast;
        if (ok) it->second.push_back(StoredMessage{subject, std::move(bytes), expectLast + 1});
        m_Acks.push_back(Ack{subject, ok, ok ? expectLast + 1 : 0});
        return true;
    }
    bool ReadRoom(const std::string& inc, std::vector<StoredMessage>& out) override {
        auto it = m_Streams.find(inc);
        if (it == m_Streams.end()) return false;
        // Includes records whose acknowledgements are still held.
        out = it->second;
        return true;
    }
    bool OpenDelivery(const std::string& inc, int actor, const std::string& subject, std::uint64_t from, bool) override {
        m_Deliveries[{inc, actor}] = {subject, from};
        // Counts reopenings too, which the map alone would not show, as they overwrite the same
        // key.
        ++m_DeliveriesOpened;
        return true;
    }
    void CloseDelivery(const std::string& inc, int actor) override { m_Deliveries.erase({inc, actor}); }
    Put CreateEntry(const std::string& key, const std::string& value, std::uint64_t& revision) override {
        if (m_Entries.count(key)) return Put::Conflict;
        // One counter numbers the writes of all keys, so a key deleted and created again gets a
        // new revision and an update based on the old one conflicts.
        m_Entries[key] = {value, revision = ++m_Revision};
        return Put::Ok;
    }
    Put UpdateEntry(const std::string& key, const std::string& value, std::uint64_t last, std::uint64_t& revision) override {
        auto it = m_Entries.find(key);
        if (it == m_Entries.end() || it->second.second != last) return Put::Conflict;
        it->second = {value, revision = ++m_Revision};
        return Put::Ok;
    }
    void DeleteEntry(const std::string& key) override { m_Entries.erase(key); }
    void Serve(const std::string& inc) override { m_Served.insert(inc); }
    void StopServing(const std::string& inc) override { m_Served.erase(inc); }
    std::optional<std::string> UserOfConnection(const RoomConnectionRef& c) override {
        ++m_ConnectionChecks;
        auto it = m_Connections.find({c.m_ServerId, c.m_ClientId});
        if (it == m_Connections.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::set<std::uint64_t>> LiveConnections(const std::string& serverId) override {
        if (m_CutOff) return std::nullopt;
        // A server without connections gives an empty set, meaning all are gone, unlike the
        // nullopt above, which means unknown.
        std::set<std::uint64_t> live;
        for (const auto& [ref, user] : m_Connections)
            if (ref.first == serverId) live.insert(ref.second);
        return live;
    }

    // Hands the held acknowledgements to the core, in order.
    void Acknowledge(RoomAuthorityCore& core, std::int64_t nowMs) {
        std::vector<Ack> acks;
        // Swapped out first because Stored may make the core store again; those new
        // acknowledgements wait for the next call instead of growing the list being walked.
        acks.swap(m_Acks);
        for (const Ack& a : acks) core.Stored(a.m_Subject, a.m_Ok, a.m_Sequence, false, a.m_Ok ? "" : "refused", nowMs);
    }
    // The answers published to one user, decoded, and forgotten.
    std::vector<RoomAnswer> AnswersTo(const std::string& uid) {
        std::vector<RoomAnswer> out;
        // The closing dot keeps user "ab" from also taking the messages of "abc".
        const std::string prefix = "qel.ev." + uid + ".";
        std::erase_if(m_Sent, [&](const Sent& s) {
            if (s.m_Subject.rfind(prefix, 0) != 0) return false;
            out.push_back(DecodeRoomAnswer(s.m_Bytes));
            return true;
        });
        return out;
    }
    // The records of a room's stream from `from` on, as (sender, record).
    std::vector<std::pair<std::string, RoomRecord>> Records(const std::string& inc, std::size_t from = 1) const {
        std::vector<std::pair<std::string, RoomRecord>> out;
        const auto& stream = m_Streams.at(inc);
        // `from` counts like sequences: 3 starts at index 2. The stream must exist, or at() above
        // throws.
        for (std::size_t i = from - 1; i < stream.size(); ++i)
            out.emplace_back(*roomnats::SenderOfRecord(stream[i].m_Subject, inc), DecodeStoredRecord(stream[i].m_Data).m_Record);
        return out;
    }

    std::vector<Sent> m_Sent;
    std::vector<std::string> m_Log;
    std::map<std::string, std::vector<StoredMessage>> m_Streams;
    std::vector<Ack> m_Acks;
    // (incarnation, actor) -> (subject, first sequence delivered)
    std::map<std::pair<std::string, int>, std::pair<std::string, std::uint64_t>> m_Deliveries;
    int m_DeliveriesOpened = 0;
    // key -> (value, revision)
    std::map<std::string, std::pair<std::string, std::uint64_t>> m_Entries;
    std::uint64_t m_Revision = 0;
    std::set<std::string> m_Served;
    std::map<std::pair<std::string, std::uint64_t>, std::string> m_Connections;  // (server, cid) -> user
    bool m_CutOff = false;  // the server cannot be asked about connections
    int m_ConnectionChecks = 0;
    bool m_FailStreams = false;
    bool m_RefuseStores = false;
};

}  // namespace plat::authtest
