// A clean slate for the services' tests: an in-memory settings store, user id 0, a manual
// device clock, nothing reported and no secrets registered, the log captured instead of echoed,
// and a temporary user data folder that is removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "client/services/data/CommonManager.h"
#include "client/services/data/DeviceClock.h"
#include "client/services/data/GameTime.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/diagnostics/ErrorReporter.h"
#include "client/services/diagnostics/Redaction.h"
#include "client/services/utils/Utils.h"
#include "platform/core/Log.h"
#include "platform/storage/Settings.h"

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Log::SetEchoToStderr(false);
    PlayerPrefsManager::SetStore(&m_Settings);
    CommonManager::Instance().SetUid(0);
    GameTime::ResetState();
    GameTime::SetFirstTimeDataHandler(nullptr);
    DeviceClock::Set(&m_Clock);
    ErrorReporter::ForgetReported();
    ErrorReporter::SetReportBugSender(nullptr);
    Redaction::ClearSecrets();
    std::string pattern = (std::filesystem::temp_directory_path() / "qel-services-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Folder = pattern;
    Utils::SetUserDataFolder(m_Folder);
  }
  void TearDown() override {
    Utils::SetUserDataFolder({});
    ErrorReporter::SetReportBugSender(nullptr);
    DeviceClock::Set(nullptr);
    PlayerPrefsManager::SetStore(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(m_Folder, ec);
    plat::Log::SetEchoToStderr(true);
  }

  static std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  plat::MemorySettings m_Settings;
  ManualDeviceClock m_Clock;
  std::filesystem::path m_Folder;
  plat::LogCapture m_Log;
};
