// The start-up downloader: reads the bundle table (always the text resource "bundle") into the
// bundle manager, then fetches queued bundle files one after the other, reporting progress and
// errors. A state machine over WaitForStart, GetBundleInfo, DownloadBundle, Done and Error,
// stepped once per frame.
#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scene/assets/QelAssetBundle.h"
#include "scene/assets/QelBundleRequest.h"
#include "scene/bridge/TarnSingleton.h"
#include "simulation/kernel/QelStateMachine.h"

namespace plat {
class WebRequest;
}

enum class eDownloadState { WaitForStart = 0, GetBundleInfo = 1, DownloadBundle = 2, Done = 3, Error = 4 };
std::string QelStateName(eDownloadState state);

class QelAssetBundleDownload : public TarnSingleton<QelAssetBundleDownload> {
public:
    using CallBack = std::function<void(const std::any&)>;
    using Fsm = QelStateMachine<eDownloadState>;

    // Builds the machine when needed, keeps the callback and its object, and starts reading
    // the bundle table (also anew from Done or Error).
    void SetBundleTxtNameWhenGameLoad(const std::string& tableName, CallBack callBack = {}, std::any callBackObj = {});
    // One step of the machine (each frame; callers may also step it directly).
    void DoUpdate();

    // total and current fractions, the current file's name and the error text; answers the state.
    eDownloadState GetDownloadProgress(float& total, float& current, std::string& fileName, std::string& error) const;
    bool IsDownloadDone() const { return State() == eDownloadState::Done; }
    bool IsDownloading() const { return State() == eDownloadState::DownloadBundle; }
    void GetDownloadIndex(int32_t& index, int32_t& count) const;
    // WaitForStart before the machine exists.
    eDownloadState State() const;

    void AddToDownloadList(std::shared_ptr<QelAssetBundle> bundle);
    // Queues the bundle manager's entry of that type key; false when there is none.
    bool AddToDownloadList(std::string_view type);
    // False when the queue is empty or a download runs; otherwise fetches the queue.
    bool StartDownload(CallBack callBack, std::any callBackObj);
    bool StartDownload();
    void ResetForDownload();

    // Where bundle files are fetched from, ending in "/": the configured location, else
    // "file://" + the game's data folder + "/../" + the bundle output folder + "/" (empty
    // without a data folder). Only addresses of plain relative file names under it are fetched.
    static std::string AssetBundleUrl();
    // Configures the location (empty: back to the data folder's); a missing final "/" is added.
    static void SetAssetBundleUrl(std::string url);

    const std::string& BundleTxt() const { return m_BundleTxt; }
    const std::string& ErrorMsg() const { return m_ErrorMsg; }

    class InnerState;

protected:
    void OnStart() override { ConstructFsm(); }
    void Update() override { DoUpdate(); }

private:
    friend class InnerState;
    friend class InnerState_WaitForStart;
    friend class InnerState_GetBundleInfo;
    friend class InnerState_DownloadBundle;
    friend class InnerState_Done;
    friend class InnerState_Error;
    void ConstructFsm();
    void ChangeState(eDownloadState state) { m_Fsm->ChangeState(state); }
    void CallBackNow();

    std::vector<std::shared_ptr<QelAssetBundle>> m_DownloadList;
    int32_t m_BundleCountToDownload = 0;
    int64_t m_TotalFileSize = 0;
    int64_t m_DownloadedFileSize = 0;
    int64_t m_DownloadingFileSize = 0;
    int32_t m_CurrentBundleIndex = 0;
    std::unique_ptr<Fsm> m_Fsm;
    std::string m_ErrorMsg;
    CallBack m_CallBack;
    std::any m_CallBackObj;
    std::string m_BundleTxt;

    static inline std::string s_AssetBundleUrl;
};

// The states know their downloader.
class QelAssetBundleDownload::InnerState : public QelAssetBundleDownload::Fsm::QelState {
public:
    explicit InnerState(QelAssetBundleDownload& owner) : m_Owner(&owner) {}
    // A plain web request for an address under the bundle location ("Downloading: " is
    // logged); none (and an error line) for any other address.
    std::unique_ptr<plat::WebRequest> StartDownload(const std::string& address);

protected:
    QelAssetBundleDownload* m_Owner;
};
