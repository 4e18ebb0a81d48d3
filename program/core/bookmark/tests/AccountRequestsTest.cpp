// The sign-up and unlock requests against the HTTPS stand-in: their exact forms, and the replies
// that give the client's own texts instead of an answer.
#include "AccountTestSupport.h"
#include "account/QuorwynApiClient.h"

namespace {

using namespace bookmark;
using namespace bookmark_testing;
using Fault = AccountServiceStandIn::Fault;

class AccountRequestsTest : public AccountFixture {
 protected:
  // Made once the fixture points the client at the stand-in.
  void SetUp() override {
    AccountFixture::SetUp();
    client = std::make_unique<QuorwynApiClient>();
  }
  std::unique_ptr<QuorwynApiClient> client;
};

TEST_F(AccountRequestsTest, SignUpAndUnlockPostOnlyTheirFieldsInNameOrderEncoded) {
  EXPECT_EQ(client->SignUp(u"new_user", u"a&b=c é~_", u"me@example.com"), u"true");
  EXPECT_EQ(client->Unlock(u"new_user", u"a&b=c é~_"), u"true");
  const auto log = service.Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].head.rfind("POST /sync/signup/ HTTP/1.1\r\n", 0), 0u) << log[0].head;
  EXPECT_EQ(log[0].body, "api_ver=3&mail=me%40example.com&pass=a%26b%3dc%20%c3%a9~_&username=new_user");
  EXPECT_EQ(log[1].head.rfind("POST /sync/unlock/ HTTP/1.1\r\n", 0), 0u) << log[1].head;
  EXPECT_EQ(log[1].body, "api_ver=3&pass=a%26b%3dc%20%c3%a9~_&username=new_user");
  // Empty values are sent empty; the service's own codes come back as they are.
  service.SetFault("signup/", Fault::kRefuse, "1003");
  EXPECT_EQ(client->SignUp(u"", u"", u""), u"1003");
  EXPECT_EQ(service.Log().back().body, "api_ver=3&mail=&pass=&username=");
}

TEST_F(AccountRequestsTest, RepliesWithoutATextAnswerGiveTheClientsTexts) {
  struct Case {
    Fault fault;
    const char16_t* answer;
  } cases[] = {
      {Fault::kStatus500, u"Qwyn: Connection error."},     {Fault::kEmptyBody, u"Qwyn: Connection error."},
      {Fault::kNotJson, u"Qwyn: Invalid response."},       {Fault::kNonObject, u"Qwyn: Invalid response."},
      {Fault::kNoResultValue, u"Qwyn: Invalid response."}, {Fault::kNumericResult, u"Qwyn: Invalid response."},
  };
  for (const Case& c : cases) {
    for (const char* path : {"signup/", "unlock/"}) service.SetFault(path, c.fault);
    EXPECT_EQ(client->SignUp(u"another", u"secret", u"a@b"), c.answer) << int(c.fault);
    EXPECT_EQ(client->Unlock(kUserW, kPasswordW), c.answer) << int(c.fault);
  }
  EXPECT_TRUE(service.HasAccount());
  service.Stop();
  EXPECT_EQ(client->SignUp(u"another", u"secret", u"a@b"), u"Qwyn: Connection error.") << "no service";
}

}  // namespace
