// Filter formats turned into parameterised SQL conditions.
//
// A format is written like "[<FieldName>] like '%<Term>%'": names in square
// brackets, quoted texts, operators (= <> != < > <= >= ( )), numbers and the
// words like, and, or, not, is, null. "<FieldName>" stands for the list's
// field and "<Term>" for what the user typed. Every quoted text becomes a
// bound parameter (the term inside it taken literally: after "like" its %, _
// and \ are escaped); every name is checked by the caller's checker and
// quoted. Anything else in a format is refused with EDatabaseError.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/dataset.h"

namespace zq {

struct TSQLCondition {
  std::string Sql;  // with "?" parameters
  std::vector<TFieldValue> Params;
};

// ACheckName gets a name written in brackets and gives the column name it
// stands for (raising when there is none). ALike is the database's
// case-insensitive LIKE operator.
TSQLCondition ZQFilterCondition(const std::string& AFormat, const std::string& AFieldName,
                                const std::string& ATerm,
                                const std::function<std::string(const std::string&)>& ACheckName,
                                const std::string& ALike = "LIKE");

}  // namespace zq
