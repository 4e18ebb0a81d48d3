// The XMLHTTP request object against the loopback server: a stream posted with its headers,
// the reply's status, text, stream and headers, the ready-state handler, and a request that
// hangs, ended by its time-out or by abort from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"
#include "platform/atl/comvalue.h"
#include "platform/com/object.h"
#include "platform/com/stream.h"
#include "platform/net.h"
#include "platform/net/xmlhttp.h"
#include "platform/testing/Wait.h"
#include "platform/utf16.h"

namespace {

using tw::standins::LoopbackHttpServer;

// Exercises the request object through its COM interface: open, set headers, send, then read the
// reply. The fixture enters a COM apartment, starts the server and creates the object, and undoes
// this in an order that releases the object before COM is left. The recorder is the ready-state
// handler: when the request invokes it, it asks the request for its state and keeps the answer.
// The small VARIANT and BSTR helpers build the arguments that the calls take.
class StateRecorder final : public tw::ComObject<StateRecorder, IDispatch> {
 public:
  explicit StateRecorder(IXMLHTTPRequest* request) : request_(request) {}
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // The handler is called without useful arguments, so the state is fetched from the request. The
  // -1 would stay in the list if that call failed, and the comparison of states would show it.
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    LONG state = -1;
    request_->get_readyState(&state);
    states.push_back(state);
    return S_OK;
  }
  std::vector<LONG> states;

 private:
  // Counting a reference here would close a cycle, request to handler and back, and neither would
  // be freed.
  IXMLHTTPRequest* request_;  // borrowed: the request holds this handler
};

using ATL::CComBSTR;

CComBSTR Bstr(const std::u16string& text) { return CComBSTR(int(text.size()), text.c_str()); }
// A BSTR may be null, which stands for the empty string, so it is checked before a string is built
// from it.
std::u16string TextOf(const CComBSTR& text) { return text.m_str ? std::u16string(text.m_str, text.Length()) : u""; }

// Fills the user and password places of open, which have to be passed even when there is nothing
// to give.
VARIANT Absent() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  return v;
}

// The value for open's asynchronous argument: false, so that send returns when the reply is
// complete or has failed.
VARIANT Synchronous() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = VARIANT_FALSE;
  return v;
}

class NetXmlHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    // S_OK and not S_FALSE: COM must not have been initialised on this thread before, or an
    // earlier test left it unbalanced.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_TRUE(server_.Start());
    ASSERT_EQ(CoCreateInstance(CLSID_XMLHTTP, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IServerXMLHTTPRequest),
                               reinterpret_cast<void**>(&request_)),
              S_OK);
  }
  void TearDown() override {
    // This runs even when the set-up stopped early, so the pointer may still be null. The release
    // has to come before COM is left.
    if (request_) request_->Release();
    server_.Stop();
    CoUninitialize();
  }
  HRESULT Open(const char16_t* method, const std::string& path) {
    CComBSTR verb = Bstr(method), url = Bstr(tw::Utf8ToUtf16(server_.Url(path)));
    return request_->open(verb, url, Synchronous(), Absent(), Absent());
  }

  LoopbackHttpServer server_;
  IServerXMLHTTPRequest* request_ = nullptr;
};

TEST_F(NetXmlHttp, AStreamIsPostedWithItsHeadersAndTheReplyIsReadWhole) {
  auto recorder = StateRecorder::Make(request_);
  // Set before the open, so that the change to state 1 is recorded too.
  ASSERT_EQ(request_->put_onreadystatechange(recorder.Get()), S_OK);
  ASSERT_EQ(Open(u"POST", "/echo"), S_OK);
  CComBSTR name(u"Content-Type"), value(u"multipart/form-data; boundary=--------x");
  // Headers belong to the opened request, so they are set between open and send.
  ASSERT_EQ(request_->setRequestHeader(name, value), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  // A line end and two three-byte UTF-8 characters, 18 bytes in all, show whether the body is
  // changed on its way.
  const std::string body = "first line\r\n\xE6\xA4\x9C\xE7\xB4\xA2";
  ASSERT_EQ(stream->Write(body.data(), ULONG(body.size()), nullptr), S_OK);
  LARGE_INTEGER start{};
  // Writing left the position at the end; the stream goes back to its start so that the whole body
  // is there to be read.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  VARIANT sent;
  VariantInit(&sent);
  sent.vt = VT_UNKNOWN;
  // The variant borrows the test's own reference, so it is not cleared; the single release follows
  // the send.
  sent.punkVal = stream;
  ASSERT_EQ(request_->send(sent), S_OK);
  stream->Release();

  LONG status = 0;
  ASSERT_EQ(request_->get_status(&status), S_OK);
  EXPECT_EQ(status, 200);
  CComBSTR text;
  ASSERT_EQ(request_->get_responseText(&text), S_OK);
  const std::string echoed = tw::Utf16ToUtf8(TextOf(text));
  EXPECT_EQ(echoed.rfind("POST /echo HTTP/1.1\r\n", 0), 0u) << echoed;
  EXPECT_NE(echoed.find("Content-Type: multipart/form-data; boundary=--------x\r\n"), std::string::npos) << echoed;
  EXPECT_EQ(echoed.substr(echoed.size() - body.size()), body);

  VARIANT reply;
  ASSERT_EQ(request_->get_responseStream(&reply), S_OK);
  ASSERT_EQ(reply.vt, VT_UNKNOWN);
  // The buffer is 16 bytes longer than the text, so surplus bytes in the stream would show up in
  // the comparison.
  std::string streamed(echoed.size() + 16, '\0');
  ULONG read = 0;
  IStream* replyStream = nullptr;
  ASSERT_EQ(reply.punkVal->QueryInterface(__uuidof(IStream), reinterpret_cast<void**>(&replyStream)), S_OK);
  replyStream->Read(streamed.data(), ULONG(streamed.size()), &read);
  replyStream->Release();
  VariantClear(&reply);
  EXPECT_EQ(streamed.substr(0, read), echoed);

  CComBSTR header(u"content-length"), length;
  EXPECT_EQ(request_->getResponseHeader(header, &length), S_OK);
  // The header counts bytes, so it is compared with the size of the UTF-8 text and not with its
  // number of characters.
  EXPECT_EQ(TextOf(length), tw::Utf8ToUtf16(std::to_string(echoed.size())));
  CComBSTR missing(u"X-Not-Sent"), none;
  // A header that is not there is no error but S_FALSE, which a SUCCEEDED check would let through.
  EXPECT_EQ(request_->getResponseHeader(missing, &none), S_FALSE);
  // A synchronous request reports 1 for the open and 4 for the complete reply, with no states
  // between.
  EXPECT_EQ(recorder->states, (std::vector<LONG>{1, 4}));
  // Makes the request let go of the recorder, which holds a bare pointer back to it.
  request_->put_onreadystatechange(nullptr);
}

TEST_F(NetXmlHttp, AHungRequestEndsAtItsTimeOutOrWhenAborted) {
  // The four values are for resolving, connecting, sending and receiving, in milliseconds; 0 sets
  // no limit. The answer would take 60000, so the receive limit of 300 ends the wait.
  ASSERT_EQ(request_->setTimeouts(0, 0, 0, 300), S_OK);
  ASSERT_EQ(Open(u"POST", "/delay/60000"), S_OK);
  VARIANT nothing;
  VariantInit(&nothing);
  EXPECT_EQ(request_->send(nothing), HRESULT_FROM_WIN32(ERROR_INTERNET_TIMEOUT));
  LONG status = 0;
  // Without a reply there is no status to give.
  EXPECT_EQ(request_->get_status(&status), E_FAIL);

  // Now longer than the server's delay, so that a time-out cannot be what ends the second send.
  ASSERT_EQ(request_->setTimeouts(0, 0, 0, 120000), S_OK);
  ASSERT_EQ(Open(u"GET", "/delay/60000"), S_OK);
  std::atomic<bool> done{false};
  HRESULT result = S_OK;
  std::thread sender([&] {
    // COM is initialised per thread, so the sender enters and leaves it on its own.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    VARIANT empty;
    VariantInit(&empty);
    result = request_->send(empty);
    done = true;
    CoUninitialize();
  });
  // The timed-out request was the first the server counted; a second shows that this send is under
  // way and the abort meets it waiting.
  ASSERT_TRUE(tw::testing::WaitUntil([&] { return server_.requests() >= 2; }));
  EXPECT_EQ(request_->abort(), S_OK);
  EXPECT_TRUE(tw::testing::WaitUntil([&] { return done.load(); }));
  // The result is read after the join, when the sender can no longer write it.
  sender.join();
  EXPECT_EQ(result, E_ABORT);
}

TEST_F(NetXmlHttp, AsynchronousOpensAndOtherSchemesAreRefused) {
  VARIANT async;
  VariantInit(&async);
  async.vt = VT_BOOL;
  async.boolVal = VARIANT_TRUE;
  CComBSTR verb = Bstr(u"GET"), url = Bstr(tw::Utf8ToUtf16(server_.Url("/body/3")));
  // Refused already at the open, so nothing is sent.
  EXPECT_EQ(request_->open(verb, url, async, Absent(), Absent()), E_NOTIMPL);
  CComBSTR file = Bstr(u"file:///etc/hostname");
  // The open accepts any scheme tried here; the refusal comes from the send.
  ASSERT_EQ(request_->open(verb, file, Synchronous(), Absent(), Absent()), S_OK);
  VARIANT nothing;
  VariantInit(&nothing);
  EXPECT_EQ(request_->send(nothing), HRESULT_FROM_WIN32(ERROR_INTERNET_UNRECOGNIZED_SCHEME));
}

}  // namespace
