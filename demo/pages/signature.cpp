// Signature: a pad with clear, undo, disable, "save on server" (the saved PNG
// is shown back in an image control, from the file the server wrote) and
// "copy to image" (what the pad shows, copied into a second image).
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "components/image/image.h"
#include "components/signature/signature.h"
#include "components/upload/upload.h"
#include "demoform.h"
#include "events/browserparams.h"
#include "events/func.h"
#include "foundation/jqcommon.h"
#include "foundation/stringlist.h"
#include "host/application.h"
#include "host/controls.h"
#include "host/flow.h"
#include "host/flowcontrols.h"

namespace zqdemo {

namespace {

using namespace zq;
namespace fs = std::filesystem;

// Each session saves into its own folder: a subfolder of its upload folder,
// which goes with the session.
std::string SignatureFile() {
  TIWApplication* app = gGetWebApplicationThreadVar();
  if (!app) throw Exception("The signature is saved within a session only!");
  return ZQSessionUploadFolder(*app) + "signature/signature.png";
}

class TSignaturePage : public TDemoPage {
 public:
  // The parts flow: the pad and the two images side by side (one below the
  // other on a phone), the buttons, the status. The pad is as wide as its
  // place allows (400 pixels at most) and follows it when the window is
  // resized, keeping its strokes (scaled to the new width).
  int Build(TDemoForm& AForm, int) override {
    form_ = &AForm;
    ZQFlowLabel(form_, "LblSignatureTitle", "Signature", &AForm);
    TIWRegion* row = ZQFlowRow(form_, "SignRow", &AForm);
    row->Flow.Gap = 16;
    row->Flow.AlignItems = "flex-start";

    pad_ = Create<TIWZQJQSignature>(&AForm);
    pad_->SetName("SignPad");
    pad_->SetParent(row);
    pad_->SetBounds(0, 0, 400, 150);
    pad_->GetJQSignatureOptions()->SetUseNativeUndoButton(true);
    // The save post is no callback: OnFileSaved only notes the file, and the
    // success handler, run by the browser once the reply is in, calls back to
    // the server, which shows the file it wrote.
    TIWZQSignatureFunc* success = pad_->GetOnSaveSuccess();
    success->SetScript("function(data,textStatus,jqXHR){}");
    success->GetBrowserParams()->AddParam("replied", "data && data.success === true");
    success->SetOnEvent(TIWZQEvent(pad_, [this](TObject*, TStringList* AParams) {
      if (savedFile_.empty() || !AParams || AParams->Values("replied") != "true") {
        status_->SetCaption("save failed");
        return;
      }
      std::ifstream in(savedFile_, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {});
      savedFile_.clear();
      saved_->SetImageSource("data:image/png;base64," + ZQBase64Encode(bytes));
      status_->SetCaption("saved");
    }));
    pad_->GetOnSaveError()->SetScript(
        "document.getElementById(\"LBLSIGNSTATUS\").textContent = \"save error \" + textStatus + "
        "\" \" + jqXHR.status;");
    pad_->OnFileSaved = TIWZQSignatureFileSavedEvent(
        this, [this](TObject*, const std::string& AFile) { savedFile_ = AFile; });

    TIWRegion* images = Create<TIWRegion>(&AForm);
    images->SetName("SignImages");
    images->SetParent(row);
    images->Flow.Kind = TZQFlowLayout::TKind::Column;

    TIWRegion* buttons = ZQFlowRow(form_, "SignButtons", &AForm);
    auto button = [&](const char* name, const char* caption, std::function<void()> action) {
      auto* b = Create<TIWButton>(&AForm);
      b->SetName(name);
      b->SetParent(buttons);
      b->SetCaption(caption);
      b->SetBounds(0, 0, 110, 28);
      b->OnAsyncClick = TNotifyEvent(b, [action](TObject*) { action(); });
    };
    button("BtnSignClear", "Clear", [this] {
      pad_->GetJQSignatureOptions()->Clear();
      status_->SetCaption("cleared");
    });
    button("BtnSignDisable", "Disable", [this] {
      enabled_ = !enabled_;
      pad_->GetJQSignatureOptions()->SetEnable(enabled_);
      status_->SetCaption(enabled_ ? "enabled" : "disabled");
    });
    button("BtnSignSave", "Save on server", [this] {
      pad_->SaveAsImage(SignatureFile());
      status_->SetCaption("saving");
    });
    button("BtnSignCopy", "Copy to image", [this] {
      pad_->GetJQSignatureOptions()->ExportToImage(copy_);
      status_->SetCaption("copied");
    });

    status_ = ZQFlowLabel(form_, "LblSignStatus", "ready", &AForm);

    saved_ = Create<TIWZQJQImage>(&AForm);
    saved_->SetName("ImgSignSaved");
    saved_->SetParent(images);
    saved_->SetAltText("saved signature");
    saved_->SetBounds(0, 0, 200, 75);
    copy_ = Create<TIWZQJQImage>(&AForm);
    copy_->SetName("ImgSignCopy");
    copy_->SetParent(images);
    copy_->SetAltText("copied signature");
    copy_->SetBounds(0, 0, 200, 75);
    return 0;
  }

 private:
  TDemoForm* form_ = nullptr;
  TIWZQJQSignature* pad_ = nullptr;
  TIWZQJQImage* saved_ = nullptr;
  TIWZQJQImage* copy_ = nullptr;
  TIWLabel* status_ = nullptr;
  std::string savedFile_;  // written by the last save post, not shown yet
  bool enabled_ = true;
};

}  // namespace

ZQDEMO_PAGE(TSignaturePage, "signature", 70);

}  // namespace zqdemo
