// Client store: a key and a value typed in the page are saved in the
// browser's store (store.js) by an ajax click; "Read back" asks the browser
// to send the stored value to the server, which shows the JSON text it
// received.
#include <string>

#include "components/store/store.h"
#include "demoform.h"
#include "host/application.h"

namespace zqdemo {

namespace {

using namespace zq;

// Lays out its controls at fixed positions from ATop. The result label is set directly by Save and
// Remove, but by Received when the browser answers Read back.
class TStorePage : public TDemoPage {
 public:
  // Returns 96, the height used below ATop: the result row starts at ATop+66 and is 24 high, which
  // leaves 6 pixels spare.
  int Build(TDemoForm& AForm, int ATop) override {
    auto* title = Create<TIWLabel>(&AForm);
    title->SetName("LblStoreTitle");
    title->SetParent(&AForm);
    title->SetCaption("Client store");
    title->SetBounds(16, ATop, 300, 24);

    store_ = Create<TIWZQJQStore>(&AForm);
    store_->SetName("DemoStore");
    // This callback runs only when the browser reports a value, which happens after SendPropValue.
    store_->OnValue([this](const TStoreValueEvent& e) { Received(e); });

    key_ = Create<TIWEdit>(&AForm);
    key_->SetName("EditStoreKey");
    key_->SetParent(&AForm);
    key_->Hint = "Key";
    key_->SetText("greeting");
    key_->SetBounds(16, ATop + 32, 120, 24);

    value_ = Create<TIWEdit>(&AForm);
    value_->SetName("EditStoreValue");
    value_->SetParent(&AForm);
    value_->Hint = "Value";
    value_->SetBounds(144, ATop + 32, 220, 24);

    auto* save = Create<TIWButton>(&AForm);
    save->SetName("BtnStoreSave");
    save->SetParent(&AForm);
    save->SetCaption("Save");
    save->SetBounds(372, ATop + 30, 80, 28);
    // result_ is created further down; this handler runs only on a click, after Build has set it.
    save->OnAsyncClick = TNotifyEvent(this, [this](TObject*) {
      store_->Store(key_->GetText(), value_->GetText());
      result_->SetCaption("Saved");
    });

    auto* read = Create<TIWButton>(&AForm);
    read->SetName("BtnStoreRead");
    read->SetParent(&AForm);
    read->SetCaption("Read back");
    read->SetBounds(460, ATop + 30, 100, 28);
    // Leaves the result label unchanged; the caption changes only when Received gets the browser's
    // answer.
    read->OnAsyncClick =
        TNotifyEvent(this, [this](TObject*) { store_->SendPropValue(key_->GetText()); });

    auto* remove = Create<TIWButton>(&AForm);
    remove->SetName("BtnStoreRemove");
    remove->SetParent(&AForm);
    remove->SetCaption("Remove");
    remove->SetBounds(568, ATop + 30, 80, 28);
    remove->OnAsyncClick = TNotifyEvent(this, [this](TObject*) {
      store_->RemoveProp(key_->GetText());
      result_->SetCaption("Removed");
    });

    result_ = Create<TIWLabel>(&AForm);
    result_->SetName("LblStoreResult");
    result_->SetParent(&AForm);
    result_->SetCaption("Nothing read yet");
    result_->SetBounds(16, ATop + 66, 600, 24);
    return 96;
  }

 private:
  // A missing key shows "(no value)", while a key stored with an empty value gives an empty
  // caption.
  void Received(const TStoreValueEvent& e) {
    result_->SetCaption(e.Found ? e.Value : "(no value)");
  }

  TIWZQJQStore* store_ = nullptr;
  TIWEdit* key_ = nullptr;
  TIWEdit* value_ = nullptr;
  TIWLabel* result_ = nullptr;
};

}  // namespace

ZQDEMO_PAGE(TStorePage, "store", 20);

}  // namespace zqdemo
