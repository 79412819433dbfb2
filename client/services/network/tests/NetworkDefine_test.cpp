// Network settings: address groups and their order, and the IP-style test.
#include <gtest/gtest.h>

#include "client/services/network/NetworkDefine.h"

// Checks how a service's name and IP addresses are put in order, and how an address is recognised
// as IP style. The forms are plain static settings; the two regroup calls build every group from
// them, with either the name or the IP in front. Changing a form therefore shows in its group only
// after a regroup.
TEST(ServicesNetworkDefine, GroupsHoldTheFormsThatExistInTheAskedOrder) {
  NetworkDefine::Group group;
  NetworkDefine::Regroup(group, "a", "b");
  EXPECT_EQ(group, (std::vector<std::string>{"a", "b"}));
  NetworkDefine::Regroup(group, "", "b");
  EXPECT_EQ(group, std::vector<std::string>{"b"});
  NetworkDefine::Regroup(group, "", "");
  // With both forms empty the group has no value, which is not the same as an empty list.
  EXPECT_FALSE(group);

  NetworkDefine::sURL_Mail_URL = "mail.example";
  NetworkDefine::sURL_Mail_IP = "10.1.2.3";
  NetworkDefine::sURL_Chat_IP = "10.9.9.9";  // only the IP form
  NetworkDefine::RegroupURLWithURLFirst();
  EXPECT_EQ(NetworkDefine::sURL_Mail(), (std::vector<std::string>{"mail.example", "10.1.2.3"}));
  EXPECT_EQ(NetworkDefine::sURL_Chat(), std::vector<std::string>{"10.9.9.9"});
  NetworkDefine::RegroupURLWithIPFirst();
  EXPECT_EQ(NetworkDefine::sURL_Mail(), (std::vector<std::string>{"10.1.2.3", "mail.example"}));
  EXPECT_EQ(NetworkDefine::sURL_Chat(), std::vector<std::string>{"10.9.9.9"});
  // A service with neither form has no group; reading it rebuilds every group IP first.
  NetworkDefine::RegroupURLWithURLFirst();
  EXPECT_FALSE(NetworkDefine::sURL_Rank());
  // Has to follow the Rank read, because that read is what turned the Mail group round.
  EXPECT_EQ(NetworkDefine::sURL_Mail(), (std::vector<std::string>{"10.1.2.3", "mail.example"}));
  // The settings are static and outlive the test, so they are emptied for the tests that follow.
  NetworkDefine::sURL_Mail_URL.clear();
  NetworkDefine::sURL_Mail_IP.clear();
  NetworkDefine::sURL_Chat_IP.clear();
}

TEST(ServicesNetworkDefine, IpStyleNeedsMoreThanThreeNumbersUpTo255) {
  // The port counts as a number: 10, 0, 0 and 80 make four, so "10.0.0:80" passes, while "1.2.3"
  // has only three.
  const std::pair<const char*, bool> cases[] = {
      {"http://10.0.0.1/gateway.php", true},  {"10.0.0.1", true},           {"http://10.0.0:80/", true},
      {"http://host.example:8765/", false},   {"1.2.3", false},             {"256.1.1.1", false},
      {"http://1.2.300.4/", false},           {"0.0.0.0", true},            {"", false},
  };
  for (const auto& [address, ip] : cases) EXPECT_EQ(NetworkDefine::IsIpStyle(address), ip) << address;
}
