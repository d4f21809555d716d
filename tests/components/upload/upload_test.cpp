// File upload control: option literal and templates, render script, script
// operations, the stored-files input, and uploads through the action map.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "actionmap/map.h"
#include "components/upload/upload.h"
#include "foundation/jqcommon.h"
#include "foundation/stringlist.h"
#include "foundation/superobject.h"
#include "host/application.h"
#include "host/http.h"
#include "host/log.h"
#include "host/servercontroller.h"
#include "host/testing.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

// Builds a host whose only form holds one upload control named "Up", starts the action map on the
// server controller so the control's upload URL is served, and gives each test a fresh temporary
// folder. `up` is filled in by the form-building lambda, and every test uses it right after
// construction.
struct Fixture {
  TIWZQJQFileUpload* up = nullptr;
  hosttest::THostFixture host;
  fs::path dir;
  // The optional setup runs on the control after it is named and parented, before the form is
  // handed back to the host.
  explicit Fixture(std::function<void(TIWZQJQFileUpload*)> setup = {})
      : host(
            [this, setup](TIWApplication& app) {
              auto* f = Create<TIWAppForm>(&app);
              f->SetName("MainForm");
              up = Create<TIWZQJQFileUpload>(f);
              up->SetName("Up");
              up->SetParent(f);
              if (setup) setup(up);
              return f;
            },
            [](TIWServerController& c) { ZQActionMapStartup(&c); }) {
    // A random 10-character suffix keeps repeated or parallel runs from sharing a folder; several
    // tests point the upload path or the cache folder into it.
    dir = fs::temp_directory_path() / ("zqup_" + ZQRandomString(10));
    fs::create_directories(dir);
  }
  // The action map is shut down first, then the folder is removed together with everything the
  // test stored in it.
  ~Fixture() {
    ZQActionMapShutdown();
    fs::remove_all(dir);
  }
  TIWZQJQFileUploadOptions* opt() { return up->GetJQFileUploadOptions(); }
  // Registers a "Probe" callback on the session, fires it and requires status 200. All response
  // scripts are joined into one string, so a test compares the whole response text at once. The
  // action is captured by reference, which holds because the callback runs before this returns.
  std::string InCallback(const std::function<void()>& AFn) {
    host.Session().CallBacks().Register("Probe", [&](TStringList&) { AFn(); });
    auto r = host.Callback("Probe", {});
    EXPECT_EQ(r.Code, 200) << r.Error;
    std::string all;
    for (const auto& s : r.Scripts) all += s;
    return all;
  }
  // Posts a raw body to the control's upload URL.
  THTTPReply Post(const std::string& query, const std::string& body,
                  const std::string& type = "application/octet-stream") {
    // The request made by the host carries this session; the bare request in the refusal test
    // shows that a request without one gets status 500.
    THTTPRequest req = host.MakeRequest("POST", up->GetServerActionUrl() + query);
    req.SetHeader("Content-Type", type);
    req.Content = body;
    return host.Send(req);
  }
  // Binary mode keeps the bytes exact, as in "\x89PNG" or the 3 MiB pattern of the streaming test.
  static std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

// The per-file list item the client fills in; the braces are placeholders left in place for the
// client to replace.
const char* kFileTemplate =
    "<li><span class='qq-progress-bar'></span><span class='qq-upload-spinner'></span><span "
    "class='qq-upload-finished'></span><span class='qq-upload-file'></span><span "
    "class='qq-upload-size'></span><a class='qq-upload-cancel' "
    "href='javascript:void(0)'>{cancelButtonText}</a><span "
    "class='qq-upload-failed-text'>{failUploadtext}</span></li>";

// The expected main template. The button span is 2 pixels lower than the control, so the default
// 121x21 gives "height:19px; width:121px" and 200x40 gives 38 and 200. When the list is not shown,
// the list element gets visibility:hidden.
std::string Template(int width, int height, bool shown) {
  return "<div class='qq-uploader'><div class='qq-upload-drop-area'><span>{dragText}</span></div>"
         "<div class='ui-button'><span style='height:" +
         std::to_string(height - 2) + "px; width:" + std::to_string(width) +
         "px; padding: 0 1em; vertical-align: middle; display: "
         "table-cell;'>{uploadButtonText}</span></div><ul class='zq-qq-upload-list'" +
         (shown ? "" : " style='visibility:hidden'") + "></ul></div>";
}

// A new control writes only the members the client cannot default, which the count of six checks.
TEST(FileUpload, OptionLiteralOfANewControl) {
  Fixture fx;
  EXPECT_EQ(fx.up->Width, 121);
  EXPECT_EQ(fx.up->Height, 21);
  EXPECT_EQ(fx.up->GetZQScrollStyle(), zqsbsBothVisible);
  EXPECT_EQ(fx.up->GetPluginVersion(), "2.0");
  ISuperObject o = fx.opt()->GetJSon();
  ASSERT_TRUE(SOIsObject(o));
  EXPECT_EQ(o->GetS("action"), fx.up->GetServerActionUrl());
  // The upload URL is formed from the control's map ID and the event name "Upload".
  EXPECT_EQ(fx.up->GetServerActionUrl(), "/IWZQJQ/ID" + fx.up->GetMapID() + "ActionUpload");
  auto entry = ZQFindMapEvent(fx.up->GetMapID(), "Upload");
  ASSERT_NE(entry, nullptr);
  // The entry writes its own reply (custom type), which the JSON bodies of the upload tests rely
  // on.
  EXPECT_EQ(entry->GetResType(), mrtCustom);
  EXPECT_EQ(o->GetS("template"), Template(121, 21, true));
  EXPECT_EQ(o->GetS("fileTemplate"), kFileTemplate);
  // The element is a function-typed value holding script text that selects the control's DOM node
  // by its upper-cased name.
  EXPECT_EQ(o->GetO("element")->GetDataType(), stFunction);
  EXPECT_EQ(o->GetO("element")->AsString(), "$(\"#UP\")[0]");
  EXPECT_EQ(o->GetS("iwHiddenInputName"), "UP_StoredFiles");
  ISuperObject classes = o->GetO("classes");
  ASSERT_TRUE(SOIsObject(classes));
  EXPECT_EQ(classes->AsJSon(false, true, false),
            "{success:\"ui-state-highlight\",button:\"ui-button\",list:\"zq-qq-upload-list\","
            "fail:\"ui-state-error\"}");
  // nothing else differs from the client's defaults
  EXPECT_EQ(o->AsObject()->count(), 6u) << o->AsJSon(false, true, false);
}

// Every option set here either shows up in the literal or, as a server-side member, is kept out of
// it.
TEST(FileUpload, OptionLiteralFollowsTheOptions) {
  Fixture fx;
  auto* o = fx.opt();
  o->SetUploadPath("uploads");
  o->SetCanOverrideFile(true);
  o->SetShowUploadedFileList(false);
  // The quotes in the selector are escaped inside the $() call; the expected text below shows them
  // doubled in C++.
  o->SetButton("#my \"btn\"");
  o->SetAction("/elsewhere");
  o->SetSizeLimit(1000);
  o->GetAllowedExtensions()->Add("png");
  // The hover class does not take the value; the getter below still returns the built-in class.
  o->SetHoverClass("ignored");
  o->SetAutoUpload(false);
  // A size of 200x40 together with the hidden list gives the expected Template(200, 40, false).
  fx.up->SetBounds(0, 0, 200, 40);
  // other names of the caption members
  auto* tip = o->ClassType().FindProperty("Tip");
  ASSERT_NE(tip, nullptr);
  SetStrProp(o, *tip, "Drop here");
  EXPECT_EQ(o->GetDragText(), "Drop here");
  ISuperObject j = o->GetJSon();
  EXPECT_EQ(j->GetS("action"), "/elsewhere");
  EXPECT_EQ(j->GetS("template"), Template(200, 40, false));
  EXPECT_EQ(j->GetO("button")->GetDataType(), stFunction);
  EXPECT_EQ(j->GetO("button")->AsString(), "$(\"#my \\\"btn\\\"\")");
  EXPECT_EQ(j->GetI("sizeLimit"), 1000);
  EXPECT_EQ(j->GetO("allowedExtensions")->AsJSon(), "[\"png\"]");
  EXPECT_EQ(j->GetS("dragText"), "Drop here");
  EXPECT_FALSE(j->GetO("autoUpload")->AsBoolean());
  EXPECT_EQ(o->GetHoverClass(), "qq-upload-button-hover");
  // server-side members and the other names are never written
  for (const char* name : {"uploadpath", "CanOverrideFile", "showUploadedFileList", "hoverClass",
                           "tip", "caption", "cancelcaption", "failedcaption"})
    EXPECT_EQ(j->GetO(name), nullptr) << name;
  // The override flag set on the options is read back through the control, where the upload
  // handler can see it.
  EXPECT_TRUE(fx.up->GetCanOverrideFile());
}

// The render script declares UP_JQObj as null and creates the uploader on document ready, but only
// if the element exists. It then gives the button the jQuery UI classes.
TEST(FileUpload, RenderScript) {
  Fixture fx;
  const std::string json = fx.up->OptionText(fx.opt());
  EXPECT_EQ(fx.up->GetRenderScript(),
            "var UP_JQObj = null;$(function (){if ($(\"#UP\").length) {UP_JQObj = new "
            "qq.FileUploader(" +
                json +
                ");$(\"#UP .ui-button\").addClass(\"ui-button ui-widget ui-state-default "
                "ui-corner-all\");}});");
  // When the control is disabled, the disabling script is placed right after the classes are
  // added, inside the ready function, so it runs on the new button.
  fx.up->SetEnabled(false);
  const std::string disabled = fx.up->GetRenderScript();
  EXPECT_NE(disabled.find("ui-corner-all\");" + fx.up->jsSetEnabled(false) + "}});"),
            std::string::npos)
      << disabled;
  // the page links the client and its stylesheet, and holds the hidden input
  THTTPReply page = fx.host.Get("/");
  // The full page links the client script and its stylesheet.
  EXPECT_NE(page.Body().find("jquery_ui/plugins/fileuploader.min.js"), std::string::npos);
  EXPECT_NE(page.Body().find("fileuploader.min.css"), std::string::npos);
  // The stored-files input is the last hidden input the control declares.
  EXPECT_EQ(fx.up->GetHiddenInputNames().back(), "UP_StoredFiles");
}

TEST(FileUpload, ScriptOperations) {
  Fixture fx;
  // Each guarded operation runs only once UP_JQObj exists, so a call made before the ready
  // function has run does nothing on the client.
  const std::string guard = "if ((UP_JQObj) && (typeof UP_JQObj != \"undefined\")) {";
  EXPECT_EQ(fx.up->SafeExecJavascript("x();"), guard + "x();}");
  EXPECT_EQ(fx.up->jsSetParams("{a:1}"), guard + "UP_JQObj.setParams({a:1});}");
  EXPECT_EQ(fx.up->jsUploadStoredFiles(), guard + "UP_JQObj.uploadStoredFiles();}");
  EXPECT_EQ(fx.up->jsClearStoredFiles(), guard + "UP_JQObj.clearStoredFiles();}");
  EXPECT_EQ(fx.up->jsGetInProgress(), guard + "UP_JQObj.getInProgress();}");
  // Enabling and disabling work on the DOM directly and need no guard. Each adds or removes the
  // state class and the input's disabled attribute, and switches the cursor.
  EXPECT_EQ(
      fx.up->jsSetEnabled(false),
      "$(\"#UP .ui-button\").addClass(\"ui-state-disabled\");"
      "$(\"#UP .ui-button input\").attr(\"disabled\",\"disabled\").css(\"cursor\",\"default\");");
  EXPECT_EQ(fx.up->jsSetEnabled(true),
            "$(\"#UP .ui-button\").removeClass(\"ui-state-disabled\");"
            "$(\"#UP .ui-button input\").removeAttr(\"disabled\").css(\"cursor\",\"pointer\");");
  // Cancelling an ID that is not in the uploading list throws instead of sending a script.
  try {
    fx.up->jsCancelFileUpload(3);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "The upload is not found for File ID: 3");
  }
  // during a callback the operations go to the response
  const std::string sent = fx.InCallback([&] {
    fx.up->UploadStoredFiles();
    fx.up->SetEnabled(false);
    // The second call changes nothing, so it adds no script; the expected text holds the disabling
    // script only once.
    fx.up->SetEnabled(false);  // no change, no script
  });
  // (the response ends every script with ";")
  EXPECT_EQ(sent, guard + "UP_JQObj.uploadStoredFiles();};" + fx.up->jsSetEnabled(false));
  // The state itself changed too, not only the script.
  EXPECT_FALSE(fx.up->GetEnabled());
}

TEST(FileUpload, StoredFilesInputFillsTheUploadingList) {
  Fixture fx;
  // Of the six entries only the two objects with a numeric id and a filename survive. The other
  // four each lack a filename, a numeric id or both, or are no object at all.
  fx.up->SetValueByName("UP_StoredFiles",
                        "[{\"id\":0,\"filename\":\"a.txt\"},{\"id\":-1},{\"id\":\"2\"},"
                        "{\"filename\":\"b\"},7,{\"id\":5,\"filename\":\"c \\\"d\\\".txt\"}]");
  TIWZQJQUploadingFileList* list = fx.up->GetUploadingFileList();
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->GetItemByFileId(0)->GetFileName(), "a.txt");
  // The escaped quotes in the JSON name come back as plain quotes.
  EXPECT_EQ(list->GetItemByFileName("c \"d\".txt")->GetFileId(), 5);
  EXPECT_EQ(list->GetItemByFileName("b"), nullptr);
  const std::string guard = "if ((UP_JQObj) && (typeof UP_JQObj != \"undefined\")) {";
  // A listed ID gives a guarded cancelUpload call with that ID.
  EXPECT_EQ(fx.up->jsCancelFileUpload(5), guard + "UP_JQObj.cancelUpload(5);}");
  // The destroy script begins with a cancel for each listed upload, in list order (0, then 5).
  EXPECT_EQ(fx.up->GetPluginDestroyJs().find(guard + "UP_JQObj.cancelUpload(0);}" + guard +
                                             "UP_JQObj.cancelUpload(5);}"),
            0u);
  // Item 1 is the upload with ID 5; cancelling it during a callback sends its guarded script in
  // the response.
  const std::string sent = fx.InCallback([&] { list->Items(1)->Cancel(); });
  EXPECT_EQ(sent, guard + "UP_JQObj.cancelUpload(5);};");
  // a new value replaces the list; text that is no array empties it
  fx.up->SetValueByName("UP_StoredFiles", "{\"id\":1}");
  EXPECT_EQ(list->Count(), 0);
}

TEST(FileUpload, UploadsThroughTheActionMap) {
  Fixture fx;
  // An absolute path is used as it stands, as the folder test shows.
  fx.opt()->SetUploadPath(fx.dir.string());
  // A raw body names its file in the qqfile query parameter.
  THTTPReply r = fx.Post("?qqfile=a.txt", "abc");
  EXPECT_EQ(r.Code(), 200);
  EXPECT_EQ(r.Body(), "{\"success\":true}");
  EXPECT_EQ(r.ContentType(), "application/json");
  EXPECT_EQ(Fixture::Read(fx.dir / "a.txt"), "abc");
  // Each stored file is recorded as name=full path.
  EXPECT_EQ(fx.up->FileNames().Count(), 1);
  EXPECT_EQ(fx.up->FileNames().Strings(0), "a.txt=" + (fx.dir / "a.txt").string());

  // the same name again, overriding off: the reason, the old file kept
  THTTPReply again = fx.Post("?qqfile=a.txt", "xyz");
  ISuperObject j = SO(again.Body());
  ASSERT_TRUE(SOIsObject(j)) << again.Body();
  EXPECT_FALSE(j->GetO("success")->AsBoolean());
  EXPECT_EQ(j->GetS("reason"), "Filename \"a.txt\" already exists in upload folder!");
  EXPECT_EQ(Fixture::Read(fx.dir / "a.txt"), "abc");

  // a multipart body; a traversing name stays in the folder
  const std::string body =
      "--B\r\nContent-Disposition: form-data; name=\"qqfile\"; filename=\"../../x\"\r\n\r\n"
      "multi\r\n--B--\r\n";
  // In a multipart body the file name comes from the part header; "../../x" is cut down to "x"
  // inside the folder.
  THTTPReply m = fx.Post("", body, "multipart/form-data; boundary=B");
  EXPECT_EQ(m.Body(), "{\"success\":true}");
  EXPECT_EQ(Fixture::Read(fx.dir / "x"), "multi");
  EXPECT_FALSE(fs::exists(fx.dir.parent_path() / "x"));

  // OnGetFileName may rename, but not leave the folder
  fx.up->OnGetFileName = TIWZQJQFileUploadGetFileNameEvent(
      &fx, [](TObject*, std::string&, std::string& name) { name = "renamed-" + name; });
  fx.Post("?qqfile=b.txt", "bb");
  EXPECT_EQ(Fixture::Read(fx.dir / "renamed-b.txt"), "bb");
  fx.up->OnGetFileName = TIWZQJQFileUploadGetFileNameEvent(
      &fx, [](TObject*, std::string&, std::string& name) { name = "../" + name; });
  THTTPReply out = fx.Post("?qqfile=c.txt", "cc");
  EXPECT_EQ(SO(out.Body())->GetS("reason"), "Filename \"../c.txt\" is outside the upload folder!");
  EXPECT_FALSE(fs::exists(fx.dir.parent_path() / "c.txt"));

  // the size limit of the options
  fx.up->OnGetFileName = {};
  // With a limit of 2 bytes, a 3-byte body is refused and no file is left.
  fx.opt()->SetSizeLimit(2);
  THTTPReply big = fx.Post("?qqfile=big.txt", "abc");
  EXPECT_EQ(SO(big.Body())->GetS("reason"),
            "File \"big.txt\" is larger than the size limit of 2 bytes!");
  EXPECT_FALSE(fs::exists(fx.dir / "big.txt"));

  // a full render forgets the stored names
  fx.host.Get("/");
  EXPECT_EQ(fx.up->FileNames().Count(), 0);
}

TEST(FileUpload, TypedCompleteGetsTheServersOwnRecordOfTheFile) {
  Fixture fx;
  fx.opt()->SetUploadPath(fx.dir.string());
  fx.up->OnGetFileName = TIWZQJQFileUploadGetFileNameEvent(
      &fx, [](TObject*, std::string&, std::string& name) { name = "renamed-" + name; });
  std::vector<TUploadCompleteEvent> got;
  // Once a typed handler is set, the client's complete script also sends the file name.
  fx.up->OnUploadComplete([&](const TUploadCompleteEvent& e) { got.push_back(e); });
  const std::string script = fx.opt()->GetOnComplete()->GetScript(true);
  EXPECT_NE(script.find("\"&fileName=\"+encodeURIComponent(fileName)"), std::string::npos)
      << script;
  // Stored as "renamed-a.txt", with 4 bytes.
  ASSERT_EQ(fx.Post("?qqfile=a.txt", "abcd").Code(), 200);
  // Fires the options' OnComplete event through the control's DoAjaxRequest callback, with the
  // event name as the first field.
  auto complete = [&](hosttest::TFields AFields) {
    AFields.insert(AFields.begin(), {"ajaxevent", "JQFileUploadOptions.OnComplete"});
    return fx.host.Callback("UP.DoAjaxRequest", AFields);
  };
  EXPECT_EQ(complete({{"fileName", "a.txt"}, {"success", "true"}, {"reason", ""}}).Code, 200);
  // A refused upload: no record needed, the reason the browser showed.
  complete({{"fileName", "b.txt"}, {"success", "false"}, {"reason", "too big"}});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Sender, fx.up);
  EXPECT_EQ(got[0].FileName, "a.txt");
  EXPECT_TRUE(got[0].Success);
  // Size and path come from the server's own record of the upload under the browser's name
  // "a.txt", not from anything the browser sent.
  EXPECT_EQ(got[0].Size, 4u);
  EXPECT_EQ(got[0].StoredPath, (fx.dir / "renamed-a.txt").string());
  EXPECT_FALSE(got[1].Success);
  EXPECT_EQ(got[1].Reason, "too big");
  // A refused upload needs no record, so no path is set and the browser's reason is passed on.
  EXPECT_TRUE(got[1].StoredPath.empty());

  // A success for a file this control did not store (another name, a path
  // the browser made up, a bad flag) reaches no handler.
  std::vector<TZQLogRecord> records;
  TZQLogHook saved = ZQSetLogHook([&](const TZQLogRecord& rec) { records.push_back(rec); });
  // Three refusals follow, each of which writes one log line and calls no handler: a name never
  // stored, a flag that is no boolean, and a name whose record a render has cleared.
  complete({{"fileName", "../../etc/passwd"}, {"success", "true"}, {"reason", ""}});
  complete({{"fileName", "a.txt"}, {"success", "yes"}, {"reason", ""}});
  // After a full render the control's record is gone.
  fx.host.Get("/");
  // The render above cleared the record of "a.txt", so the same success that worked before is now
  // refused.
  complete({{"fileName", "a.txt"}, {"success", "true"}, {"reason", ""}});
  ZQSetLogHook(saved);
  EXPECT_EQ(got.size(), 2u);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(
      records[0].Message,
      "TUploadCompleteEvent: parameter \"fileName\" (text) is not a file this control stored: "
      "\"../../etc/passwd\"; the handler was not called");
  EXPECT_EQ(records[1].Message,
            "TUploadCompleteEvent: parameter \"success\" (boolean) is not true or false: \"yes\"; "
            "the handler was not called");
  EXPECT_NE(records[2].Message.find("not a file this control stored: \"a.txt\""),
            std::string::npos);
}

TEST(FileUpload, AStreamedMultipartBodyReachesTheHandlerUnread) {
  // as the server hands over a large upload: the body still to be read
  Fixture fx;
  fx.opt()->SetUploadPath(fx.dir.string());
  // A 3 MiB pattern that changes from byte to byte and between 4 KiB blocks, so a chunk that is
  // dropped, repeated or misplaced changes the file.
  std::string data(3 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
  THTTPRequest req = fx.host.MakeRequest("POST", fx.up->GetServerActionUrl());
  // The boundary is quoted in the header, which the parser has to accept.
  req.SetHeader("Content-Type", "multipart/form-data; boundary=\"zz\"");
  req.SetBodySource(std::make_unique<TStringBodySource>(
      "--zz\r\nContent-Disposition: form-data; name=\"qqfile\"; filename=\"big.bin\"\r\n\r\n" +
      data + "\r\n--zz--\r\n"));
  // The body is still to be read when the request is sent, so the upload handler reads the stream
  // itself.
  ASSERT_TRUE(req.BodyPending());
  THTTPReply r = fx.host.Send(req);
  EXPECT_EQ(r.Body(), "{\"success\":true}");
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing both 3 MiB strings.
  EXPECT_TRUE(Fixture::Read(fx.dir / "big.bin") == data);
}

TEST(FileUpload, UploadFolders) {
  Fixture fx;
  // a relative path lies below the cache folder's "files/", which no handler
  // serves, never in the web root
  fx.opt()->SetUploadPath("uploads");
  // A relative path lies under CacheDir/files/, with a trailing slash.
  EXPECT_EQ(fx.up->UploadFolder(), fx.host.Controller().CacheDir + "/files/uploads/");
  fx.opt()->SetUploadPath("/srv/up/");
  EXPECT_EQ(fx.up->UploadFolder(), "/srv/up/");
  // the session's own folder is named by its label, never by its ID
  fx.opt()->SetUploadPath("");
  // An empty path gives the session's own folder, named by its label; the next check makes sure
  // the application ID does not appear in the path.
  EXPECT_EQ(fx.up->UploadFolder(),
            fx.host.Controller().CacheDir + "/upload/" + fx.host.Session().Label() + "/");
  EXPECT_EQ(fx.up->UploadFolder().find(fx.host.Session().AppID()), std::string::npos);
}

// A multipart body as the client sends it: one part per file.
std::string Parts(const std::vector<std::pair<std::string, std::string>>& AFiles) {
  // Every part is named qqfile and uses boundary "B"; the closing delimiter ends the body.
  std::string body;
  for (const auto& [name, data] : AFiles)
    body += "--B\r\nContent-Disposition: form-data; name=\"qqfile\"; filename=\"" + name +
            "\"\r\n\r\n" + data + "\r\n";
  return body + "--B--\r\n";
}

// The regular files below a folder, at any depth, temporary ones included.
std::vector<std::string> FilesBelow(const fs::path& ADir) {
  std::vector<std::string> r;
  std::error_code ec;
  // The error_code overload makes a missing folder give an empty list instead of throwing, which
  // the checks on a folder that was never made rely on.
  for (fs::recursive_directory_iterator it(ADir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) r.push_back(it->path().filename().string());
  return r;
}

// Gives "(success)" for an accepted upload and marks a body that is not JSON. Otherwise it joins
// "reason" and "error", one of which is expected to be empty; the session test looks for "Session"
// in the result.
std::string Reason(const THTTPReply& AReply) {
  ISuperObject o = SO(AReply.Body());
  if (!SOIsObject(o)) return "(not JSON: " + AReply.Body() + ")";
  if (o->GetO("success") && o->GetO("success")->AsBoolean()) return "(success)";
  return o->GetS("reason") + o->GetS("error");
}

TEST(FileUpload, TheServerChecksWhatTheBrowserChecks) {
  Fixture fx;
  // With the cache inside the test folder, the session's folder is created there and removed with
  // it.
  fx.host.Controller().CacheDir = (fx.dir / "cache").string();
  const fs::path folder = fx.up->UploadFolder();  // the session's own, not made yet
  fx.opt()->GetAllowedExtensions()->Add("png");
  // The dot and the upper case are ignored, since "p.jpg" is accepted below.
  fx.opt()->GetAllowedExtensions()->Add(".JPG");
  // A minimum of 4 bytes: "abc" is too small and "\x89PNG" is just enough.
  fx.opt()->SetMinSizeLimit(4);
  const std::string multi = "multipart/form-data; boundary=B";

  // a client that skips its own checks: a page of script under a png-only uploader
  THTTPReply evil = fx.Post("", Parts({{"evil.html", "<script>alert(1)</script>"}}), multi);
  // A refusal gets its own status, ZQUploadRefusedStatus, not 200.
  EXPECT_EQ(evil.Code(), ZQUploadRefusedStatus);
  EXPECT_EQ(Reason(evil), "File \"evil.html\" has an extension that is not allowed!");
  // Only the last extension counts, so "evil.png.html" is refused.
  THTTPReply raw = fx.Post("?qqfile=evil.png.html", "<script>alert(1)</script>");
  EXPECT_EQ(Reason(raw), "File \"evil.png.html\" has an extension that is not allowed!");
  // A name that is only "png" has no extension and is refused.
  THTTPReply none = fx.Post("?qqfile=png", "12345");
  EXPECT_EQ(Reason(none), "File \"png\" has an extension that is not allowed!");
  // too small, and empty
  THTTPReply small = fx.Post("", Parts({{"s.png", "abc"}}), multi);
  EXPECT_EQ(Reason(small), "File \"s.png\" is smaller than the minimum size of 4 bytes!");
  THTTPReply empty = fx.Post("", Parts({{"e.png", ""}}), multi);
  EXPECT_EQ(Reason(empty), "File \"e.png\" is empty!");
  // one file per request, as the client sends them
  THTTPReply two = fx.Post("", Parts({{"a.png", "aaaa"}, {"b.png", "bbbb"}}), multi);
  // Two parts in one body are refused as a whole, although each part alone would pass.
  EXPECT_EQ(Reason(two), "Only one file may be sent in a request!");
  // refusing left nothing: no file, no temporary file, not even the folder
  EXPECT_FALSE(fs::exists(folder)) << FilesBelow(folder).size();
  EXPECT_TRUE(FilesBelow(fx.dir).empty());
  EXPECT_EQ(fx.up->FileNames().Count(), 0);

  // what the checks allow is stored (the extension without regard to case)
  THTTPReply ok = fx.Post("", Parts({{"Photo.PNG", "\x89PNG"}}), multi);
  EXPECT_EQ(ok.Code(), 200);
  EXPECT_EQ(ok.Body(), "{\"success\":true}");
  EXPECT_EQ(Fixture::Read(folder / "Photo.PNG"), "\x89PNG");
  EXPECT_EQ(Reason(fx.Post("?qqfile=p.jpg", "jpeg!")), "(success)");
  EXPECT_EQ(FilesBelow(folder).size(), 2u);
}

TEST(FileUpload, TheFolderIsBoundedInFilesAndBytes) {
  Fixture fx;
  fx.opt()->SetUploadPath(fx.dir.string());
  // At most 2 files and 10 bytes in the folder.
  fx.up->SetMaxFileCount(2);
  fx.up->SetFolderQuota(10);
  EXPECT_EQ(Reason(fx.Post("?qqfile=a.txt", "12345")), "(success)");
  // 5 of 10 bytes left: a larger file is refused while it streams
  EXPECT_EQ(Reason(fx.Post("?qqfile=b.txt", "123456")),
            "File \"b.txt\" does not fit into the upload folder's quota!");
  // 4 bytes fit, making 9 of 10 used, with two files stored.
  EXPECT_EQ(Reason(fx.Post("?qqfile=b.txt", "1234")), "(success)");
  EXPECT_EQ(Reason(fx.Post("?qqfile=c.txt", "1")),
            "The upload folder holds its most files already (2)!");
  // A count of 0 lifts the file limit: c.txt takes the 10th byte, and d.txt would make 11.
  fx.up->SetMaxFileCount(0);
  EXPECT_EQ(Reason(fx.Post("?qqfile=c.txt", "1")), "(success)");
  EXPECT_EQ(Reason(fx.Post("?qqfile=d.txt", "1")),
            "File \"d.txt\" does not fit into the upload folder's quota!");
  std::vector<std::string> names = FilesBelow(fx.dir);
  std::sort(names.begin(), names.end());
  // The refused uploads left no file behind, not even a partial one.
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST(FileUpload, NothingIsStoredInTheWebRoot) {
  Fixture fx;
  const fs::path root = fx.dir / "webroot";
  fs::create_directories(root / "files");
  // The web root is placed inside the test folder, next to the cache.
  fx.host.Controller().ContentPath = root.string();
  fx.host.Controller().CacheDir = (fx.dir / "cache").string();
  // a relative path is not resolved against the web root
  fx.opt()->SetUploadPath("files");
  EXPECT_EQ(Reason(fx.Post("?qqfile=page.html", "<script>1</script>")), "(success)");
  EXPECT_TRUE(fs::exists(fx.dir / "cache" / "files" / "files" / "page.html"));
  // an absolute path into the web root, or a folder an application's
  // OnGetFileName picks there, is refused
  fx.opt()->SetUploadPath((root / "files").string());
  THTTPReply in = fx.Post("?qqfile=page.html", "<script>1</script>");
  EXPECT_EQ(in.Code(), ZQUploadRefusedStatus);
  EXPECT_EQ(Reason(in), "The upload folder lies inside the web root!");
  fx.opt()->SetUploadPath((fx.dir / "elsewhere").string());
  // The handler's folder "root/x/../" leads back into the root and is refused as well.
  fx.up->OnGetFileName = TIWZQJQFileUploadGetFileNameEvent(
      &fx, [&](TObject*, std::string& path, std::string&) { path = root.string() + "/x/../"; });
  EXPECT_EQ(Reason(fx.Post("?qqfile=b.html", "<b>")),
            "The upload folder lies inside the web root!");
  EXPECT_TRUE(FilesBelow(root).empty());
}

TEST(FileUpload, ASessionsFolderGoesWithItAndStaleOnesAtStartUp) {
  Fixture fx;
  fx.host.Controller().CacheDir = (fx.dir / "cache").string();
  const fs::path mine = fx.up->UploadFolder();
  EXPECT_EQ(Reason(fx.Post("?qqfile=a.txt", "abc")), "(success)");
  // a second session with a file in its own folder
  std::shared_ptr<TIWApplication> other = fx.host.Controller().NewSession();
  const fs::path theirs = ZQSessionUploadFolder(*other);
  ASSERT_NE(mine, theirs);
  fs::create_directories(theirs);
  std::ofstream(theirs / "b.txt") << "b";
  // Ending that session removes its folder and leaves this session's folder and file in place.
  fx.host.Controller().EndSession(other->AppID());
  other.reset();
  EXPECT_FALSE(fs::exists(theirs));
  EXPECT_TRUE(fs::exists(mine / "a.txt"));
  // folders an earlier run left behind are swept when the library starts
  const fs::path stale = fx.dir / "cache" / "upload" / "0123456789abcdef01234567";
  fs::create_directories(stale);
  std::ofstream(stale / "old.bin") << "old";
  // Restarting the upload folders sweeps such folders away.
  ZQUploadFoldersShutdown();
  ZQUploadFoldersStartup();
  EXPECT_FALSE(fs::exists(stale));
}

// Several processes share one cache folder behind a proxy: one that starts
// while another runs leaves the other's session folders alone; the last one
// alone sweeps what a process that ended left.
TEST(FileUpload, AStartingProcessSweepsNoFolderOfAnotherThatRuns) {
  Fixture fx;
  fx.host.Controller().CacheDir = (fx.dir / "cache").string();
  const fs::path upload = fx.dir / "cache" / "upload";
  // This restart makes the process take part in the shared folder's ".processes" file.
  ZQUploadFoldersShutdown();
  ZQUploadFoldersStartup();  // this process, on the shared folder
  const fs::path live = upload / "fedcba9876543210fedcba98";
  fs::create_directories(live);
  std::ofstream(live / "theirs.bin") << "a file of a live session";
  // Another process holds the folder as this one does (its own open file).
  const int other = ::open((upload / ".processes").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);
  ZQUploadFoldersShutdown();
  // While the other holder keeps its lock, the restart leaves the live folder alone.
  ZQUploadFoldersStartup();  // this process restarts while the other runs
  EXPECT_TRUE(fs::exists(live / "theirs.bin"));
  ::close(other);  // the other process ends
  ZQUploadFoldersShutdown();
  ZQUploadFoldersStartup();
  EXPECT_FALSE(fs::exists(live));
  // The sweep removes the stale folder but keeps the ".processes" file.
  EXPECT_TRUE(fs::exists(upload / ".processes"));
}

TEST(FileUpload, ARefusedRequestGetsTheFailureStatusAndBody) {
  Fixture fx;
  fx.opt()->SetUploadPath(fx.dir.string());
  const std::string url = fx.up->GetServerActionUrl() + "?qqfile=x.txt";
  // no session at all
  THTTPRequest bare;
  bare.Method = "POST";
  bare.URL = url;
  bare.SetHeader("Content-Type", "application/octet-stream");
  bare.Content = "abc";
  THTTPReply r1 = fx.host.Send(bare);
  EXPECT_EQ(r1.Code(), 500);
  ISuperObject j1 = SO(r1.Body());
  ASSERT_TRUE(SOIsObject(j1)) << r1.Body();
  EXPECT_FALSE(j1->GetO("success")->AsBoolean());
  // another session's cookie
  std::shared_ptr<TIWApplication> other = fx.host.Controller().NewSession();
  THTTPRequest foreign = fx.host.MakeRequest("POST", url);
  // Another session's cookie does not unlock this control's URL: status 500, a reason that
  // mentions the session, and no file written.
  foreign.SetHeader("Cookie", "ZQSESSION=" + other->AppID());
  foreign.SetHeader("Content-Type", "application/octet-stream");
  foreign.Content = "abc";
  THTTPReply r2 = fx.host.Send(foreign);
  EXPECT_EQ(r2.Code(), 500);
  EXPECT_NE(Reason(r2).find("Session"), std::string::npos) << r2.Body();
  EXPECT_FALSE(fs::exists(fx.dir / "x.txt"));
  // Ends the second session so it leaves nothing behind.
  fx.host.Controller().EndSession(other->AppID());
}

TEST(FileUpload, AFreedControlTakesItsEntryAlong) {
  Fixture fx;
  // The ID is read while the control still exists.
  const std::string id = fx.up->GetMapID();
  // The URL is fetched as the other tests do before they look up the entry, so the entry exists
  // when the control is freed.
  fx.up->GetServerActionUrl();
  // The control is freed inside a callback, under the session, and its map entry goes with it.
  fx.InCallback([&] { Free(fx.up); });
  EXPECT_EQ(ZQFindMapEvent(id, "Upload"), nullptr);
}

}  // namespace
}  // namespace zq
