// Fuzzes the client's handling of the game server's data answers through their real handlers:
// the mail, friend, chat, friend-room seat and invitation, room, leaderboard and mastery senders
// queue their commands (in the order below, serials from 1), and the input, read as the
// answer's JSON array as the request engine reads it, hands each element to the command of its
// serial "o", which reads it and runs its handler into the managers. (Posting the batch is the
// request engine's part, fuzzed by qel_fuzz_client_answer.) The managers are emptied after
// every input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/services/boot/DataManager.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/network/NetworkCodec.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/network/VastelProtocol.h"
#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

namespace {
void QueueTheCommands() {
    NetworkRequests::IsAddFriendBack = true;
    NetworkRequests::GetMails();
    NetworkRequests::ReadMail(3);
    NetworkRequests::GetMailReward(3);
    NetworkRequests::DelReadMails();
    NetworkRequests::GetAllRewardMails();
    NetworkRequests::GetMailNotice();
    NetworkRequests::RequestGetFriendList();
    NetworkRequests::RequestGetFriendApplyList();
    NetworkRequests::GetFriendRecommendtion();
    NetworkRequests::FriendResearchPlayerByUid("12");
    NetworkRequests::RequestAgreeFriendApplyByUid(12);
    NetworkRequests::RequestFriendAttackGetSeatInfo(5);
    NetworkRequests::RequestFriendAttackGetInvitationList();
    NetworkRequests::RequestFriendAttacChatInfo(5, 0);
    NetworkRequests::RequestPvpChatInfo(5, 0);
    NetworkRequests::RequestGetRoomStatus("5");
    NetworkRequests::GetLeaderBoard();
    NetworkRequests::GetMasteryInfo();
    NetworkRequests::RequestLoopFriendlyInvite();
    NetworkRequests::RequestApplyAddFriend("12");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static plat::MemorySettings settings;
    static const bool ready = [] {
        plat::Log::SetEchoToStderr(false);
        PlayerPrefsManager::SetStore(&settings);
        NetworkHooks::Clear();
        NetworkHooks::Identity = [] { return NetworkIdentity{7, "0123456789abcdef0123456789abcdef"}; };
        NetworkEngine::instance().Start();
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    NetworkPass* pass = NetworkEngine::instance().Pass(GameConstants::eLogicServer);
    if (pass == nullptr) __builtin_trap();
    pass->VastelRequests().clear();
    QueueTheCommands();
    const std::vector<std::shared_ptr<VastelRequest>> requests = pass->VastelRequests();
    pass->VastelRequests().clear();
    if (NetworkCodec::NestingWithin(text, 64)) {
        const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
        if (!answer.is_discarded() && answer.is_array()) {
            for (const nlohmann::json& element : answer) {
                if (!element.is_object()) continue;
                const auto o = element.find("o");
                if (o == element.end() || !o->is_number_unsigned()) continue;
                const std::uint64_t serial = o->get<std::uint64_t>();
                if (serial == 0 || serial > requests.size()) continue;
                VastelRequest& request = *requests[serial - 1];
                if (request.IsDone) continue;
                try {
                    request.Respond(element);
                } catch (...) {
                    request.IsDone = true;  // a handler that throws has run (the engine logs it)
                }
            }
        }
    }
    pass->VastelRequests().clear();
    DataManagerReseter::Reset();
    return 0;
}
