// Ajax request and cookie options: member tables and exact literals.
#include "jqueryui/ajaxoptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/properties.h"
#include "options/jsonmember.h"
#include "option_rows_support.h"

namespace zq {
namespace {


// Each row reads "property=json:kind", built by Rows from the class data and the property table
// together. " fixed" marks a member that carries fixed script. No ajax row has " nojson", so every
// member here can reach the literal.
TEST(AjaxOptions, MemberTable) {
  auto a = Make<TIWZQJQAjaxOptions>();
  EXPECT_EQ(Rows(a.get()),
            (std::vector<std::string>{
                "Accepts=accepts:JSon", "Async=async:Boolean", "OnBeforeSend=beforeSend:JSonFunc fixed",
                "Cache=cache:Boolean", "OnComplete=complete:JSonFunc fixed", "Contents=contents:JSon",
                "ContentTypeString=contentType:String", "Context=context:String", "Converters=converters:JSon",
                "CrossDomain=crossDomain:Boolean", "Data=data:JSon", "OnDataFilter=dataFilter:JSonFunc fixed",
                "DataType=dataType:Enum", "OnError=error:JSonFunc fixed", "Global=global:Boolean",
                "Headers=headers:JSonDynObjList", "IfModified=ifModified:Boolean", "IsLocal=isLocal:Boolean",
                "JSonp=jsonp:String", "OnJSonpCallback=jsonpCallback:JSonFunc fixed", "MimeType=mimeType:String",
                "Password=password:String", "ProcessData=processData:Boolean", "ScriptCharset=scriptCharset:String",
                "StatusCode=statusCode:JSonDynObjList", "OnSuccess=success:JSonFunc fixed",
                "Timeout=timeout:Integer", "Traditional=traditional:Boolean", "Type_=type:Enum", "Url=url:String",
                "Username=username:String", "OnXhr=xhr:JSonFunc", "XhrFields=xhrFields:JSonDynObjList"}));
  // The index constants are row positions. Accepts is row 0, Converters row 8, and XhrFields row
  // 32, the last of the 33 rows listed above, checked at compile time.
  static_assert(TIWZQJQAjaxOptions::kAccepts == 0 && TIWZQJQAjaxOptions::kConverters == 8 &&
                TIWZQJQAjaxOptions::kXhrFields == 32);
  auto c = Make<TIWZQJQCookieOptions>();
  EXPECT_EQ(Rows(c.get()), (std::vector<std::string>{"Expires=expires:Integer", "Path=path:String",
                                                     "Domain=domain:String", "Secure=secure:Boolean",
                                                     "Raw=raw:Boolean"}));
  // The check over every registered option class must not throw once the ajax and cookie classes
  // are linked in.
  EXPECT_NO_THROW(ZQCheckOptionClasses());
}

// Only values that differ from their defaults are written. Setting Automatic and GET back gives
// "{}" again, so those are the two defaults.
TEST(AjaxOptions, JsonAndPostWriteOnlyThemselves) {
  auto a = Make<TIWZQJQAjaxOptions>();
  EXPECT_EQ(Text(a.get()), "{}");
  a->SetDataType(TIWZQJQAjaxDataType::ajdtJSON);
  a->SetType_(TIWZQJQAjaxType::ajtPOST);
  EXPECT_EQ(Text(a.get()), "{dataType:\"json\",type:\"POST\"}");
  a->SetDataType(TIWZQJQAjaxDataType::ajdtAutomatic);
  a->SetType_(TIWZQJQAjaxType::ajtGET);
  EXPECT_EQ(Text(a.get()), "{}");
}

// Converters starts at kZQAjaxDefaultConverters. Any other text is parsed and written as a JSON
// object literal.
TEST(AjaxOptions, ConvertersDefaultIsLeftOut) {
  auto a = Make<TIWZQJQAjaxOptions>();
  EXPECT_EQ(a->GetConverters(), kZQAjaxDefaultConverters);
  a->SetConverters("{\"text json\": true}");
  EXPECT_EQ(Text(a.get()), "{converters:{\"text json\":true}}");
  // Script references stay script: written unquoted.
  a->SetConverters("{\"text json\": jQuery.parseJSON, \"text my\": \"my.conv\", \"text bad\": \"a b\"}");
  // The members come out reordered, "text json" last. "my.conv" loses its quotes, while "a b",
  // which has a space, stays a quoted string.
  EXPECT_EQ(Text(a.get()), "{converters:{\"text my\":my.conv,\"text bad\":\"a b\",\"text json\":jQuery.parseJSON}}");
  a->SetConverters(kZQAjaxDefaultConverters);
  EXPECT_EQ(Text(a.get()), "{}");
  // A value equal to the default is neither written nor stored as a property.
  EXPECT_FALSE(IsStoredProp(a.get(), "Converters"));
}

// A cookie with every member at its default writes an empty object.
TEST(AjaxOptions, CookieDefaultsWriteAnEmptyObject) {
  auto c = Make<TIWZQJQCookieOptions>();
  EXPECT_EQ(Text(c.get()), "{}");
  c->SetExpires(7);
  c->SetPath("/app\"</script>");
  c->SetSecure(true);
  // The options' JSON writer: names unquoted, members in table order, "/"
  // and "<" escaped (a path cannot end a script block).
  EXPECT_EQ(Text(c.get()), "{secure:true,expires:7,path:\"\\/app\\\"\\u003c\\/script>\"}");
}

}  // namespace
}  // namespace zq
