// The games-services sign-in and the social network's login SDK, as the account links use
// them. Both are services of the device: a desktop build offers neither, and tests install
// scripted ones.
#pragma once
#include <functional>
#include <string>
#include <vector>

class GamesServicesSignIn {
 public:
  virtual ~GamesServicesSignIn() = default;
  virtual void Activate() = 0;
  virtual bool IsSignedIn() const = 0;
  // Asks the local user to sign in; done(success, message) reports back on the main thread.
  virtual void SignIn(std::function<void(bool success, const std::string& message)> done) = 0;
  virtual std::string LocalUserId() const = 0;
};

class SocialLoginSdk {
 public:
  virtual ~SocialLoginSdk() = default;
  virtual bool IsInitialized() const = 0;
  virtual void Init(std::function<void()> done) = 0;
  virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions, std::function<void()> done) = 0;
  virtual bool IsLoggedIn() const = 0;
  virtual std::string AccessTokenUserId() const = 0;
};

// The installed services; none on a desktop. They must outlive their use.
struct SocialSignIn {
  static inline GamesServicesSignIn* s_GamesServices = nullptr;
  static inline SocialLoginSdk* s_SocialSdk = nullptr;
};
