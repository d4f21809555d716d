// Signature pad: options literal, client commands in each data format,
// image export, and the save post's checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "actionmap/map.h"
#include "components/signature/signature.h"
#include "foundation/jqcommon.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "host/application.h"
#include "host/http.h"
#include "host/testing.h"
#include "framework/region.h"

namespace zq {

// An image as the pad sees one.
class TTestImage : public TIWZQJSContainer, public IIWZQJQCustomImageInterface {
  ZQ_CLASS(TTestImage, TIWZQJSContainer)
 public:
  using TIWZQJSContainer::TIWZQJSContainer;
  std::string GetImageSource() const override { return Source; }
  void SetImageSource(const std::string& ASource) override { Source = ASource; }
  std::string Source;
};
ZQ_IMPLEMENT_CLASS(TTestImage) {}

namespace {

namespace fs = std::filesystem;

// Builds one form named MainForm that owns the pad and the image, each parented to it; the
// optional setup runs after both exist, just before the form is handed back to the host.
struct Fixture {
  TIWZQJQSignature* pad = nullptr;
  TTestImage* image = nullptr;
  // pad and image are declared before host, so their nullptr initializers run first; if the form
  // is built while host is being constructed, the pointers it sets are not reset afterwards.
  hosttest::THostFixture host;
  explicit Fixture(std::function<void(TIWZQJQSignature*)> setup = {})
      : host(
            [this, setup](TIWApplication& app) {
              auto* f = Create<TIWAppForm>(&app);
              f->SetName("MainForm");
              pad = Create<TIWZQJQSignature>(f);
              pad->SetName("Pad");
              pad->SetParent(f);
              image = Create<TTestImage>(f);
              image->SetName("Img");
              image->SetParent(f);
              if (setup) setup(pad);
              return f;
            },
            [](TIWServerController& c) { ZQActionMapStartup(&c); }) {}
  // Pairs with the ZQActionMapStartup call passed to the host's controller hook.
  ~Fixture() { ZQActionMapShutdown(); }
  // Registers a callback named Probe that runs AFn and fires it through the host, so methods that
  // queue client script run inside a real callback and their output comes back in the result's
  // Scripts.
  hosttest::TCallbackResult InCallback(const std::function<void()>& AFn) {
    host.Session().CallBacks().Register("Probe", [&](TStringList&) { AFn(); });
    return host.Callback("Probe", {});
  }
  TIWZQJQSignatureOptions* opt() { return pad->GetJQSignatureOptions(); }
  // Concatenates the scripts in order with no separator, so expected strings are written as one
  // run-together text.
  std::string Joined(const hosttest::TCallbackResult& r) {
    std::string all;
    for (const auto& s : r.Scripts) all += s;
    return all;
  }
};

// A folder under the system temp directory with a random 10-character suffix and a sub folder
// inside it; the destructor removes it with everything written into it.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("zqsig_" + ZQRandomString(10));
    fs::create_directories(path / "sub");
  }
  ~TempDir() { fs::remove_all(path); }
};

// Calls the pad's handler for the PostFormData action directly, without the host's HTTP routing.
// An empty name or data leaves that field out of params entirely, which is how tests send a post
// with no data. The reply body is returned, and the content type too when asked for.
std::string Post(TIWZQJQCustomSignature* APad, const std::string& AName, const std::string& AData,
                 std::string* AContentType = nullptr) {
  TStringList params;
  if (!AName.empty()) params.Add("filename=" + AName);
  if (!AData.empty()) params.Add("signdata=" + AData);
  THTTPRequest rq;
  THTTPReply rp;
  APad->UrlGetHandler("PostFormData", &params, rq, rp);
  if (AContentType) *AContentType = rp.ContentType();
  return rp.Body();
}

// Known bytes wrapped as a base64 PNG data URL; the save tests compare written files and streams
// against the same raw bytes.
const std::string kPngData = "data:image/png;base64," + ZQBase64Encode("\x89PNG\r\n\x1a\nINK");

TEST(Signature, NewPadLiteralHasWidthAndHeightOnly) {
  Fixture fx;
  EXPECT_EQ(fx.pad->Width, 300);
  EXPECT_EQ(fx.pad->GetCss(), IWZQJQControlCss);
  EXPECT_FALSE(fx.pad->IsCssStored());
  const std::string script = fx.pad->GetRenderScript();
  // The Width property is 300, yet the literal carries width "100%" and height 100, and no other
  // options.
  EXPECT_EQ(script, "$(function(){$(\"#PAD\").jSignature({\"width\":\"100%\",\"height\":100});});")
      << script;
  // Width ignores writes; height follows the control.
  fx.opt()->SetWidth(500);
  EXPECT_EQ(fx.opt()->GetWidth(), 0);
  fx.pad->SetBounds(0, 0, 300, 140);
  EXPECT_EQ(fx.opt()->GetHeight(), 140);
  fx.opt()->SetColor("#ff0000");
  fx.opt()->SetUseNativeUndoButton(true);
  // Options changed after the first render show up in the next literal.
  const std::string again = fx.pad->GetRenderScript();
  EXPECT_NE(again.find("\"color\":\"#ff0000\""), std::string::npos) << again;
  EXPECT_NE(again.find("\"UndoButton\":true"), std::string::npos) << again;
  EXPECT_NE(again.find("\"height\":140"), std::string::npos) << again;
}

TEST(Signature, ClientCommandsAndDataFormats) {
  Fixture fx;
  auto* o = fx.opt();
  // The element id in every command is the control's name in capitals, as with Pad here and Img
  // below.
  EXPECT_EQ(o->jsClear(), "$(\"#PAD\").jSignature(\"reset\");");
  EXPECT_EQ(o->jsSetEnable(false), "$(\"#PAD\").jSignature(\"disable\");");
  EXPECT_EQ(o->jsSetEnable(true), "$(\"#PAD\").jSignature(\"enable\");");
  using T = TIWZQJQSignatureDataType;
  // With the flag false there is no format argument and no trailing semicolon, so the text can be
  // used inside an expression.
  EXPECT_EQ(o->jsGetData(T::jqsdfDefault, false), "$(\"#PAD\").jSignature(\"getData\")");
  const std::pair<T, const char*> kinds[] = {{T::jqsdfNative, "native"},
                                             {T::jqsdfBase30, "base30"},
                                             {T::jqsdfSVG, "svg"},
                                             {T::jqsdfSVG_Base64, "svgbase64"},
                                             {T::jqsdfImage, "image"},
                                             {T::jqsdfImageSVG_XML, "image/svg+xml"},
                                             {T::jqsdfImageSVG_XML_Base64, "image/svg+xml;base64"}};
  // Each format is passed as escaped text; image/svg+xml gets its slash escaped this way.
  for (const auto& [t, text] : kinds)
    EXPECT_EQ(o->jsGetData(t, true),
              "$(\"#PAD\").jSignature(\"getData\",\"" + ZQJsEscapeUnquoted(text) + "\");");
  // Surrounding spaces are trimmed, the missing data: prefix is added and the slash is escaped as
  // \/.
  EXPECT_EQ(o->jsSetData(" image/png;base64,AAAA "),
            "$(\"#PAD\").jSignature(\"setData\",\"data:image\\/png;base64,AAAA\");");
  // An input that already starts with data: keeps its prefix unchanged.
  EXPECT_EQ(o->jsSetData("data:image/jsignature;base30,3E13Z5"),
            "$(\"#PAD\").jSignature(\"setData\",\"data:image\\/jsignature;base30,3E13Z5\");");
  // Data from a database cannot end the literal.
  EXPECT_EQ(o->jsSetData("data:x,\");alert(1);(\""),
            "$(\"#PAD\").jSignature(\"setData\",\"data:x,\\\");alert(1);(\\\"\");");
  // Inside a callback, Clear and SetEnable queue the same commands as jsClear and jsSetEnable, in
  // call order.
  auto r = fx.InCallback([&] {
    o->Clear();
    o->SetEnable(false);
  });
  EXPECT_EQ(fx.Joined(r), "$(\"#PAD\").jSignature(\"reset\");$(\"#PAD\").jSignature(\"disable\");");
}

TEST(Signature, DataToImageWritesEscapedSources) {
  Fixture fx;
  auto* o = fx.opt();
  using T = TIWZQJQSignatureDataType;
  // The source goes through a variable and is then set as the src attribute of the image element.
  auto r = fx.InCallback([&] { o->DataToImage("image/png;base64,AAAA", T::jqsdfImage, fx.image); });
  EXPECT_EQ(fx.Joined(r),
            "var imageRealSource = \"data:image\\/png;base64,AAAA\";"
            "$(\"#IMG\").attr(\"src\",imageRealSource);");
  r = fx.InCallback([&] {
    // The base64 payload is trimmed and anything after a second comma is dropped:
    // "image/svg+xml;base64, PHN2Zz4= ,extra" becomes "data:image\/svg+xml;base64,PHN2Zz4=".
    o->DataToImage("image/svg+xml;base64, PHN2Zz4= ,extra", T::jqsdfSVG_Base64, fx.image);
  });
  EXPECT_EQ(fx.Joined(r),
            "var imageRealSource = \"data:image\\/svg+xml;base64,PHN2Zz4=\";"
            "$(\"#IMG\").attr(\"src\",imageRealSource);");
  // Plain SVG with quotes of both kinds: escaped, never quote-doubled.
  r = fx.InCallback([&] {
    o->DataToImage("image/svg+xml,<svg a='1' b=\"2\"></svg>", T::jqsdfImageSVG_XML, fx.image);
  });
  EXPECT_EQ(fx.Joined(r),
            "var imageRealSource = \"data:image\\/svg+xml;base64,\"+ btoa(\"\\u003csvg a='1' "
            "b=\\\"2\\\">\\u003c\\/svg>\");$(\"#IMG\").attr(\"src\",imageRealSource);");
  // Empty data is refused before any script is queued.
  EXPECT_THROW(o->DataToImage("", T::jqsdfImage, fx.image), EIWZQJQuery);
  try {
    // base30 is not an image format, and the message quotes the format's name.
    o->DataToImage("x", T::jqsdfBase30, fx.image);
    ADD_FAILURE();
  } catch (const EIWZQJQuery& e) {
    EXPECT_STREQ(e.what(), "Invalid Data image type \"base30\".");
  }
  try {
    // The pad itself does not implement the image interface, so it cannot be a target.
    o->DataToImage("x", T::jqsdfImage, fx.pad);
    ADD_FAILURE();
  } catch (const EIWZQJQuery& e) {
    EXPECT_STREQ(e.what(), "The image does not support IIWZQJQCustomImageInterface interface!");
  }
  // Export fetches the image data in the browser and prefixes it with data: before setting src.
  r = fx.InCallback([&] { o->ExportToImage(fx.image); });
  EXPECT_EQ(fx.Joined(r),
            "var PAD_DATA = $(\"#PAD\").jSignature(\"getData\",\"image\"); "
            "$(\"#IMG\").attr(\"src\",\"data:\"+ PAD_DATA);");
  EXPECT_THROW(o->ExportToImage(nullptr), EIWZQJQuery);
}

TEST(Signature, SaveAsImageChecksTheNameAndQueuesThePost) {
  Fixture fx;
  // An empty name throws the base Exception type.
  EXPECT_THROW(fx.pad->SaveAsImage(""), Exception);
  try {
    // Only PNG is allowed; a .jpg name is refused with a message listing the allowed format.
    fx.pad->SaveAsImage("/tmp/a.jpg");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Image format is not allowed!\r\nAllowed format: PNG");
  }
  // A refused call records no pending save.
  EXPECT_TRUE(fx.pad->PendingSaveName().empty());
  fx.pad->GetOnSaveSuccess()->SetScript("window.saved = data;");
  // The extension check ignores case: A.PNG is accepted.
  auto r = fx.InCallback([&] { fx.pad->SaveAsImage("/tmp/sig/A.PNG"); });
  const std::string js = fx.Joined(r);
  // The full server path is kept on the server only.
  EXPECT_EQ(fx.pad->PendingSaveName(), "/tmp/sig/A.PNG");
  EXPECT_NE(js.find("var lsigndata = $(\"#PAD\").jSignature(\"getData\",\"image\");"),
            std::string::npos)
      << js;
  // The post goes to the action named by the pad's map id followed by ActionPostFormData.
  EXPECT_NE(js.find(fx.pad->GetMapID() + "ActionPostFormData"), std::string::npos) << js;
  EXPECT_NE(js.find("\"value\":lsigndata"), std::string::npos) << js;
  // the page names the save by its ticket; no server path reaches it
  EXPECT_EQ(fx.pad->PendingSaveTicket().size(), 32u);
  EXPECT_NE(js.find("\"value\":\"" + fx.pad->PendingSaveTicket() + "\""), std::string::npos) << js;
  EXPECT_EQ(js.find("A.PNG"), std::string::npos) << js;
  EXPECT_EQ(js.find("\\/tmp"), std::string::npos) << js;
  // The OnSaveSuccess script becomes the body of the success handler, which receives data,
  // textStatus and jqXHR.
  EXPECT_NE(js.find("\"success\":function(data,textStatus,jqXHR){window.saved = data;}"),
            std::string::npos)
      << js;
  EXPECT_NE(js.find("newForm.submit();"), std::string::npos);
}

TEST(Signature, SaveWritesOnlyTheRecordedNameOnce) {
  Fixture fx;
  TempDir dir;
  std::vector<std::string> saved;
  // Collects each path the save event reports.
  fx.pad->OnFileSaved = TIWZQSignatureFileSavedEvent(
      &fx, [&](TObject*, const std::string& n) { saved.push_back(n); });
  const std::string target = (dir.path / "sub" / "s.png").string();
  // Nothing pending: a forged post writes nothing, reports failure.
  EXPECT_THROW(Post(fx.pad, target, kPngData), EIWZQJQuery);
  fx.InCallback([&] { fx.pad->SaveAsImage(target); });
  const std::string ticket = fx.pad->PendingSaveTicket();
  // A different (traversing) name is refused and leaves the save pending;
  // so is the server's own path: only the ticket names the save.
  EXPECT_THROW(Post(fx.pad, (dir.path / "sub" / "../../evil.png").string(), kPngData), EIWZQJQuery);
  EXPECT_THROW(Post(fx.pad, "../../evil.png", kPngData), EIWZQJQuery);
  EXPECT_THROW(Post(fx.pad, target, kPngData), EIWZQJQuery);
  // The traversing name would resolve to the temp folder's parent, so that is where a stray file
  // would appear.
  EXPECT_FALSE(fs::exists(dir.path.parent_path() / "evil.png"));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(saved.empty());
  // Strict JSON with its content type: jQuery parses the reply by that type.
  std::string type;
  // The accepted filename field is the ticket, not the path.
  EXPECT_EQ(Post(fx.pad, ticket, kPngData, &type), "{\"success\":true}");
  EXPECT_EQ(type, "application/json");
  std::ifstream in(target, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, "\x89PNG\r\n\x1a\nINK");
  // The event reports the recorded full path, not the ticket.
  EXPECT_EQ(saved, (std::vector<std::string>{target}));
  // One-shot: the same post again is refused.
  EXPECT_THROW(Post(fx.pad, ticket, kPngData), EIWZQJQuery);
  EXPECT_EQ(saved.size(), 1u);
}

TEST(Signature, FailedSaveReportsFailureAndNoEvent) {
  Fixture fx;
  TempDir dir;
  int events = 0;
  fx.pad->OnFileSaved =
      TIWZQSignatureFileSavedEvent(&fx, [&](TObject*, const std::string&) { ++events; });
  const std::string target = (dir.path / "t.png").string();
  fx.InCallback([&] { fx.pad->SaveAsImage(target); });
  // Post leaves out an empty signdata field, so this post carries no data at all.
  EXPECT_THROW(Post(fx.pad, fx.pad->PendingSaveTicket(), ""), EIWZQJQuery);  // no data
  // A fresh SaveAsImage comes before each later post, so each one has its own pending ticket.
  fx.InCallback([&] { fx.pad->SaveAsImage(target); });
  // Characters outside base64 make the data invalid.
  EXPECT_THROW(Post(fx.pad, fx.pad->PendingSaveTicket(), "data:image/png;base64,@@@"), EIWZQJQuery);
  // A target that is a folder cannot be written.
  fs::create_directories(dir.path / "d.png");
  fx.InCallback([&] { fx.pad->SaveAsImage((dir.path / "d.png").string()); });
  EXPECT_ANY_THROW(Post(fx.pad, fx.pad->PendingSaveTicket(), kPngData));
  // None of the failed posts raised the save event.
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(fs::exists(target));
  // Through the action map the refusal reaches the browser as success:false.
  const std::string url = fx.pad->GetPostFormUrl();
  // Only the part of the URL from /IWZQJQ/ onward is used as the request path.
  THTTPRequest rq = fx.host.MakeRequest("POST", url.substr(url.find("/IWZQJQ/")));
  rq.SetHeader("Content-Type", "application/x-www-form-urlencoded");
  rq.Content = hosttest::EncodeFields({{"filename", "../../evil.png"}, {"signdata", kPngData}});
  THTTPReply rp = fx.host.Send(rq);
  // strict JSON, as its content type says
  EXPECT_EQ(rp.ContentType(), "application/json");
  ISuperObject refused = SO(rp.Body());
  ASSERT_TRUE(SOIsObject(refused)) << rp.Body();
  // rfind from position 0 matches only at the start, so this checks the body's prefix.
  EXPECT_EQ(rp.Body().rfind("{\"success\":false,\"error\":\"", 0), 0u) << rp.Body();
  EXPECT_FALSE(refused->GetO("success")->AsBoolean());

  // Another session's cookie is refused with the same strict JSON.
  std::shared_ptr<TIWApplication> other = fx.host.Controller().NewSession();
  THTTPRequest foreign = fx.host.MakeRequest("POST", url.substr(url.find("/IWZQJQ/")));
  foreign.SetHeader("Content-Type", "application/x-www-form-urlencoded");
  foreign.Content = rq.Content;
  foreign.SetHeader("Cookie", "ZQSESSION=" + other->AppID());
  THTTPReply fr = fx.host.Send(foreign);
  EXPECT_EQ(fr.Body().rfind("{\"success\":false,\"error\":\"", 0), 0u) << fr.Body();
  // Ends the extra session so it does not outlive the test.
  fx.host.Controller().EndSession(other->AppID());
}

TEST(Signature, SaveToStreamReceivesTheBytes) {
  Fixture fx;
  std::string got;
  fx.pad->OnSaveToStream =
      TIWZQSignatureSaveToStreamEvent(&fx, [&](TObject*, const std::string&, std::istream& s) {
        got.assign(std::istreambuf_iterator<char>(s), {});
      });
  // The folder does not exist, yet the post succeeds, because the bytes are handed to the stream
  // handler.
  fx.InCallback([&] { fx.pad->SaveAsImage("/nonexistent/x.png"); });
  EXPECT_EQ(Post(fx.pad, fx.pad->PendingSaveTicket(), kPngData), "{\"success\":true}");
  EXPECT_EQ(got, "\x89PNG\r\n\x1a\nINK");
}

TEST(Signature, UndoControlIsClearedWhenItGoes) {
  Fixture fx;
  // Owned by the form but given no parent.
  auto* undo = Create<TIWZQJQContainer>(&fx.host.Form());
  undo->SetName("UndoBtn");
  fx.opt()->SetUndoControl(undo);
  // UndoButton is rendered as a function returning the jQuery object of the control's element id.
  const std::string json = ZQOptionJSonText(fx.opt()->GetJSon(), false, true, true);
  EXPECT_NE(json.find("\"UndoButton\":function() { return $(\"#UNDOBTN\");}"), std::string::npos)
      << json;
  // Freeing the control clears the option's reference to it.
  Free(undo);
  EXPECT_EQ(fx.opt()->GetUndoControl(), nullptr);
}

TEST(Signature, UndoControlOfAnotherOwnerFreedBeforeARender) {
  Fixture fx;
  // The undo button sits in a panel: the pad is not its sibling.
  auto* panel = Create<TIWZQCompRegion>(&fx.host.Form());
  panel->SetName("Panel1");
  panel->SetParent(&fx.host.Form());
  auto* undo = Create<TIWZQJQContainer>(panel);
  undo->SetName("UndoInPanel");
  undo->SetParent(panel);
  fx.opt()->SetUndoControl(undo);
  // Reading the property through its published name returns the same pointer the setter was given.
  EXPECT_EQ(GetObjectProp(fx.opt(), PropByName(fx.opt(), "UndoControl")), undo);
  // Freeing the panel also frees the undo control it owns, and the option is cleared even though
  // the pad is not its sibling.
  Free(panel);
  EXPECT_EQ(fx.opt()->GetUndoControl(), nullptr);
  const std::string json = ZQOptionJSonText(fx.opt()->GetJSon(), false, true, true);
  EXPECT_EQ(json.find("UndoButton"), std::string::npos) << json;
  // A full page render after the free still answers with 200.
  EXPECT_EQ(fx.host.Get("/").Code(), 200);
}

}  // namespace
}  // namespace zq
