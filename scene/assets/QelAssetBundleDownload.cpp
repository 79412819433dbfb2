// The bundle downloader's state machine.
#include "scene/assets/QelAssetBundleDownload.h"

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/net/WebRequests.h"
#include "platform/scene/Engine.h"
#include "scene/assets/QelAssetBundleManager.h"
#include "scene/bridge/QelVornLibInterface.h"


// Runs bundle downloads as a state machine whose states share their owner's queue, byte counters
// and error text. GetBundleInfo merges the table text into the bundle manager; DownloadBundle
// later walks the queue with one request at a time and hands each finished file to its table
// entry. Done and Error both clear the queue and run the stored callback. Callers queue entries
// after the table is read, call StartDownload, then step the machine with DoUpdate while polling
// GetDownloadProgress.
std::string QelStateName(eDownloadState state) {
    switch (state) {
        case eDownloadState::WaitForStart: return "WaitForStart";
        case eDownloadState::GetBundleInfo: return "GetBundleInfo";
        case eDownloadState::DownloadBundle: return "DownloadBundle";
        case eDownloadState::Done: return "Done";
        case eDownloadState::Error: return "Error";
    }
    // Reached only by a value outside the named states; 7 cast to the enum gives "7".
    return std::to_string(static_cast<int>(state));
}

class InnerState_WaitForStart final : public QelAssetBundleDownload::InnerState {
public:
    using InnerState::InnerState;
    void EnterState() override {
        // The manager must exist before a type key can be queued, since AddToDownloadList looks it
        // up with Instance(), which does not create it.
        QelAssetBundleManager::Create();
        m_Owner->ResetForDownload();
    }
};

class InnerState_GetBundleInfo final : public QelAssetBundleDownload::InnerState {
public:
    using InnerState::InnerState;
    void EnterState() override {
        m_Text.clear();
        plat::Resources& resources = m_Owner->GetEngine().Service<plat::Resources>();
        // The text is loaded on entry only. While it is empty, UpdateState returns at once and the
        // machine stays in this state.
        if (auto asset = resources.Load<plat::TextAsset>("bundle")) m_Text = asset->Text();
    }
    void UpdateState() override {
        if (m_Text.empty()) return;
        std::string error;
        if (!QelAssetBundleManager::Create().DeserializeFromJson(m_Text, error)) {
            m_Owner->m_ErrorMsg = "Failed to read the bundle table: " + error;
            m_Owner->ChangeState(eDownloadState::Error);
            return;
        }
        // Entries queued before the table was read are dropped here, so StartDownload finds an
        // empty queue and the table pass ends in Done.
        m_Owner->ResetForDownload();
        if (!m_Owner->StartDownload()) m_Owner->ChangeState(eDownloadState::Done);
    }

private:
    std::string m_Text;
};

class InnerState_DownloadBundle final : public QelAssetBundleDownload::InnerState {
public:
    using InnerState::InnerState;
    void EnterState() override { m_Request.reset(); }
    void ExitState() override { m_Request.reset(); }
    void UpdateState() override {
        QelAssetBundleDownload& d = *m_Owner;
        // The size is read anew on each step, so entries queued while a download runs are fetched
        // in the same run.
        if (d.m_CurrentBundleIndex >= static_cast<int32_t>(d.m_DownloadList.size())) {
            d.ChangeState(eDownloadState::Done);
            return;
        }
        QelAssetBundle& entry = *d.m_DownloadList[static_cast<std::size_t>(d.m_CurrentBundleIndex)];
        if (!m_Request) {
            const std::string base = QelAssetBundleDownload::AssetBundleUrl();
            // The file name comes from the table text and is appended to the location, so it must
            // pass the name check before an address is built from it.
            if (base.empty() || !QelIsPlainRelativeName(entry.m_FileName)) {
                d.m_ErrorMsg = base.empty() ? "No bundle location to download " + entry.m_FileName + " from"
                                            : "Refused bundle file name \"" + entry.m_FileName + "\"";
                d.ChangeState(eDownloadState::Error);
                return;
            }
            QelBundleRequest::Expected expected;
            expected.m_Crc = entry.m_Crc;
            expected.m_Size = entry.m_FileSize;
            // Size and CRC are passed on as the table lists them; the digest is set only for an
            // entry that has a hash.
            if (entry.HasHash()) expected.m_Digest = entry.m_Hash;
            m_Request = std::make_unique<QelBundleRequest>(d.GetEngine(), base + entry.m_FileName, expected);
        } else {
            m_Request->Update();
            if (m_Request->IsDone() && !m_Request->Error().empty()) {
                d.m_ErrorMsg = m_Request->Error();
                m_Request.reset();
                d.ChangeState(eDownloadState::Error);
                return;
            }
            if (m_Request->IsDone()) {
                // LoadAsset reads the file from the root entry, so types sharing a file reach it
                // only when the root was the entry queued.
                entry.m_Bundle = m_Request->Bundle();
                d.m_DownloadingFileSize = 0;
                // Adds the listed size, not a received count, so the sum ends exactly at
                // m_TotalFileSize.
                d.m_DownloadedFileSize += entry.m_FileSize;
                ++d.m_CurrentBundleIndex;
                m_Request.reset();
            }
        }
        // Progress is scaled to the listed size: 0.5 of 300 bytes counts as 150. Once the request
        // is gone this must be 0, or the finished file would be counted twice.
        d.m_DownloadingFileSize =
            m_Request ? static_cast<int64_t>(static_cast<double>(m_Request->Progress()) * static_cast<double>(entry.m_FileSize))
                      : 0;
        // Comes last because entering Done clears the queue that holds entry, and the counters
        // with it.
        if (d.m_CurrentBundleIndex >= static_cast<int32_t>(d.m_DownloadList.size())) d.ChangeState(eDownloadState::Done);
    }

private:
    std::unique_ptr<QelBundleRequest> m_Request;
};

class InnerState_Done : public QelAssetBundleDownload::InnerState {
public:
    using InnerState::InnerState;
    void EnterState() override {
        m_Owner->ResetForDownload();
        m_Owner->CallBackNow();
    }
};

// Derives from Done so that a failure also empties the queue and runs the callback.
class InnerState_Error final : public InnerState_Done {
public:
    using InnerState_Done::InnerState_Done;
    void EnterState() override {
        // A copy, not a reference: Done's EnterState clears m_ErrorMsg through ResetForDownload.
        const std::string error = m_Owner->m_ErrorMsg;
        InnerState_Done::EnterState();
        m_Owner->m_ErrorMsg = error;
        plat::Log::Error(error);
    }
};

std::unique_ptr<plat::WebRequest> QelAssetBundleDownload::InnerState::StartDownload(const std::string& address) {
    const std::string base = AssetBundleUrl();
    // The prefix is compared first, so an address shorter than the base is refused before
    // substr(base.size()) could throw.
    if (base.empty() || address.substr(0, base.size()) != base || !QelIsPlainRelativeName(address.substr(base.size()))) {
        plat::Log::Error("Refused bundle address " + address);
        return nullptr;
    }
    plat::Log::Info("Downloading: " + address);
    return m_Owner->GetEngine().Service<plat::WebRequests>().Get(address);
}

// Called from OnStart and from SetBundleTxtNameWhenGameLoad, whichever comes first; the check at
// the top keeps the second call from discarding a machine in use. The states point back to this
// object, which owns the machine.
void QelAssetBundleDownload::ConstructFsm() {
    if (m_Fsm) return;
    m_Fsm = std::make_unique<Fsm>();
    m_Fsm->AddState(eDownloadState::WaitForStart, std::make_shared<InnerState_WaitForStart>(*this));
    m_Fsm->AddState(eDownloadState::GetBundleInfo, std::make_shared<InnerState_GetBundleInfo>(*this));
    m_Fsm->AddState(eDownloadState::DownloadBundle, std::make_shared<InnerState_DownloadBundle>(*this));
    m_Fsm->AddState(eDownloadState::Done, std::make_shared<InnerState_Done>(*this));
    m_Fsm->AddState(eDownloadState::Error, std::make_shared<InnerState_Error>(*this));
    m_Fsm->ChangeState(eDownloadState::WaitForStart);
    m_Fsm->Update();
}

void QelAssetBundleDownload::SetBundleTxtNameWhenGameLoad(const std::string& tableName, CallBack callBack,
                                                          std::any callBackObj) {
    ConstructFsm();
    m_CallBack = std::move(callBack);
    m_CallBackObj = std::move(callBackObj);
    // Kept only for BundleTxt(): "abc" is stored as "abc.txt", while GetBundleInfo loads "bundle"
    // whatever the name.
    m_BundleTxt = tableName + ".txt";
    ChangeState(eDownloadState::GetBundleInfo);
}

void QelAssetBundleDownload::DoUpdate() {
    if (m_Fsm) m_Fsm->Update();
}

eDownloadState QelAssetBundleDownload::State() const {
    const Fsm::QelState* current = m_Fsm ? m_Fsm->CurState() : nullptr;
    return current != nullptr ? current->mStateName : eDownloadState::WaitForStart;
}

// The outputs are zeroed first, so a state that sets none of them reports 0 and empty texts. With
// files of 300 and 100 bytes and half of the second fetched, total is (300 + 50) / 400 = 0.875 and
// current is 0.5. A size of zero leaves its fraction at 0 instead of dividing by it.
eDownloadState QelAssetBundleDownload::GetDownloadProgress(float& total, float& current, std::string& fileName,
                                                           std::string& error) const {
    total = 0;
    current = 0;
    fileName.clear();
    error.clear();
    const eDownloadState state = State();
    switch (state) {
        case eDownloadState::DownloadBundle: {
            if (m_TotalFileSize > 0) {
                total = static_cast<float>(static_cast<double>(m_DownloadedFileSize + m_DownloadingFileSize) /
                                           static_cast<double>(m_TotalFileSize));
            }
            const auto index = static_cast<std::size_t>(m_CurrentBundleIndex);
            if (index < m_DownloadList.size()) {
                const QelAssetBundle& entry = *m_DownloadList[index];
                if (entry.m_FileSize > 0) {
                    current = static_cast<float>(static_cast<double>(m_DownloadingFileSize) /
                                                 static_cast<double>(entry.m_FileSize));
                }
                fileName = entry.m_FileName;
            }
            break;
        }
        case eDownloadState::Done:
            total = 1;
            current = 1;
            break;
        case eDownloadState::Error:
            error = m_ErrorMsg;
            break;
        default:
            break;
    }
    return state;
}

// The index counts from zero, and both values are 0 again once Done or Error has reset the queue.
void QelAssetBundleDownload::GetDownloadIndex(int32_t& index, int32_t& count) const {
    index = m_CurrentBundleIndex;
    count = m_BundleCountToDownload;
}

void QelAssetBundleDownload::AddToDownloadList(std::shared_ptr<QelAssetBundle> bundle) {
    if (!bundle) return;
    // The size is read before the move below empties the pointer. Duplicates are not filtered: an
    // entry queued twice is counted and fetched twice.
    m_TotalFileSize += bundle->m_FileSize;
    ++m_BundleCountToDownload;
    m_DownloadList.push_back(std::move(bundle));
}

bool QelAssetBundleDownload::AddToDownloadList(std::string_view type) {
    QelAssetBundleManager* manager = QelAssetBundleManager::Instance();
    std::shared_ptr<QelAssetBundle> bundle = manager != nullptr ? manager->GetBundleShared(type) : nullptr;
    if (!bundle) {
        plat::Log::Error("No bundle " + std::string(type) + " to download");
        return false;
    }
    AddToDownloadList(std::move(bundle));
    return true;
}

bool QelAssetBundleDownload::StartDownload(CallBack callBack, std::any callBackObj) {
    // Stored before the start is checked, so a call made during a running download returns false
    // but still replaces the callback which that download will run.
    m_CallBack = std::move(callBack);
    m_CallBackObj = std::move(callBackObj);
    return StartDownload();
}

bool QelAssetBundleDownload::StartDownload() {
    if (m_DownloadList.empty() || IsDownloading() || !m_Fsm) return false;
    ChangeState(eDownloadState::DownloadBundle);
    return true;
}

// Leaves the callback and its object alone, since Done resets first and calls back afterwards.
void QelAssetBundleDownload::ResetForDownload() {
    m_DownloadList.clear();
    m_BundleCountToDownload = 0;
    m_TotalFileSize = 0;
    m_DownloadedFileSize = 0;
    m_DownloadingFileSize = 0;
    m_CurrentBundleIndex = 0;
    m_ErrorMsg.clear();
}

void QelAssetBundleDownload::CallBackNow() {
    // Calling an empty std::function would throw. The callback stays stored, so a later
    // StartDownload() without arguments runs it again.
    if (m_CallBack) m_CallBack(m_CallBackObj);
}

std::string QelAssetBundleDownload::AssetBundleUrl() {
    if (!s_AssetBundleUrl.empty()) return s_AssetBundleUrl;
    const std::filesystem::path& data = QelVornLibInterface::Instance().Host().m_DataFolder;
    if (data.empty()) return "";
    return "file://" + data.string() + "/../" + QelAssetBundleManager::GetBundleOutputFolder() + "/";
}

void QelAssetBundleDownload::SetAssetBundleUrl(std::string url) {
    // File names are appended directly, so without the slash the last folder and the name would
    // run together. The empty test must come first because back() needs a character.
    if (!url.empty() && url.back() != '/') url.push_back('/');
    s_AssetBundleUrl = std::move(url);
}
