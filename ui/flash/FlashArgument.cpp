/*
 * Implements the tagged Flash value and the call record that carries a function name with its
 * arguments. A value's m_eType says which field counts; the setters switch the type and write one
 * field but leave the others as they were, so a string later set as a boolean still holds its
 * text, and only Reset clears everything back to the invalid defaults. The copy constructor copies
 * just the tagged field, while assignment copies every field. The static InvalidFlashArgument is
 * the sentinel that GetArgument returns for an index out of range.
 */
#include "ui/flash/FlashArgument.h"

namespace Ombra {
namespace Client {
namespace UI {

// Default-constructed, so invalid; it is static, so a reference returned to it stays valid for the
// whole program.
const CFlashArgument CFlashArgument::InvalidFlashArgument;

CFlashArgument::CFlashArgument()
    : m_eType(FlashArgument_Invalid), m_bValue(false), m_lValue(0), m_dValue(0.0) {}

CFlashArgument::CFlashArgument(bool value) : CFlashArgument() { SetAsBoolean(value); }

CFlashArgument::CFlashArgument(long value) : CFlashArgument() { SetAsNumber(value); }

CFlashArgument::CFlashArgument(double value) : CFlashArgument() { SetAsNumber(value); }

CFlashArgument::CFlashArgument(const wchar_t* value) : CFlashArgument() { SetAsString(value); }

// A null items pointer gives an empty array whatever count says; otherwise items must point at
// count elements, which are copied in order.
CFlashArgument::CFlashArgument(unsigned count, const CFlashArgument* items) : CFlashArgument() {
  m_eType = FlashArgument_Array;
  if (items != nullptr) m_arrValue.assign(items, items + count);
}

// The fields stay at their defaults, so FlashArgument_Array gives an empty array and
// FlashArgument_String the empty string.
CFlashArgument::CFlashArgument(enmFlashArgumentType type) : CFlashArgument() { m_eType = type; }

// Starts from the defaults, so a copy of a boolean keeps m_bValue and has default values in every
// other field.
CFlashArgument::CFlashArgument(const CFlashArgument& other) : CFlashArgument() {
  m_eType = other.m_eType;
  switch (m_eType) {
    case FlashArgument_Boolean:
      m_bValue = other.m_bValue;
      break;
    case FlashArgument_Integer:
      m_lValue = other.m_lValue;
      break;
    case FlashArgument_Number:
      m_dValue = other.m_dValue;
      break;
    case FlashArgument_String:
      m_strValue = other.m_strValue;
      break;
    case FlashArgument_Array:
      m_arrValue = other.m_arrValue;
      break;
    case FlashArgument_Dictionary:
      m_dicValue = other.m_dicValue;
      break;
    default:
      break;
  }
}

CFlashArgument::~CFlashArgument() = default;

CFlashArgument& CFlashArgument::operator=(const CFlashArgument& other) {
  if (this == &other) return *this;
  m_eType = other.m_eType;
  m_bValue = other.m_bValue;
  m_lValue = other.m_lValue;
  m_dValue = other.m_dValue;
  m_strValue = other.m_strValue;
  // Through temporaries: other may be an element of this value's own containers.
  std::vector<CFlashArgument> items(other.m_arrValue);
  std::map<std::wstring, CFlashArgument> entries(other.m_dicValue);
  m_arrValue.swap(items);
  m_dicValue.swap(entries);
  return *this;
}

void CFlashArgument::Reset() {
  m_eType = FlashArgument_Invalid;
  m_bValue = false;
  m_lValue = 0;
  m_dValue = 0.0;
  m_strValue.clear();
  m_arrValue.clear();
  m_dicValue.clear();
}

void CFlashArgument::SetAsNull() { m_eType = FlashArgument_Null; }

void CFlashArgument::SetAsBoolean(bool value) {
  m_eType = FlashArgument_Boolean;
  m_bValue = value;
}

void CFlashArgument::SetAsNumber(long value) {
  m_eType = FlashArgument_Integer;
  m_lValue = value;
}

void CFlashArgument::SetAsNumber(double value) {
  m_eType = FlashArgument_Number;
  m_dValue = value;
}

void CFlashArgument::SetAsString(const wchar_t* value) {
  m_eType = FlashArgument_String;
  m_strValue = value != nullptr ? value : L"";
}

void CFlashArgument::AppendToArray(const CFlashArgument& item) {
  m_eType = FlashArgument_Array;
  m_arrValue.push_back(item);
}

void CFlashArgument::InsertIntoDictionary(const std::wstring& key, const CFlashArgument& value) {
  m_eType = FlashArgument_Dictionary;
  // An existing key is assigned over, so the last insert of a key wins.
  m_dicValue[key] = value;
}

CFlashExternalInterfaceCall::CFlashExternalInterfaceCall() = default;

CFlashExternalInterfaceCall::CFlashExternalInterfaceCall(const CFlashExternalInterfaceCall& other)
    : m_strFunctionName(other.m_strFunctionName) {
  // Each argument is appended in order, so the copy has the same count and order.
  for (const CFlashArgument& argument : other.m_arguments) AddArgument(argument);
}

CFlashExternalInterfaceCall& CFlashExternalInterfaceCall::operator=(
    const CFlashExternalInterfaceCall& other) {
  if (this != &other) {
    m_strFunctionName = other.m_strFunctionName;
    m_arguments = other.m_arguments;
  }
  return *this;
}

CFlashExternalInterfaceCall::~CFlashExternalInterfaceCall() = default;

const CFlashArgument& CFlashExternalInterfaceCall::GetArgument(unsigned index) const {
  // The sentinel is static, so the returned reference never dangles, even for an index out of
  // range.
  return index < m_arguments.size() ? m_arguments[index] : CFlashArgument::InvalidFlashArgument;
}

void CFlashExternalInterfaceCall::SetFunctionName(const wchar_t* name) {
  m_strFunctionName = name != nullptr ? name : L"";
}

void CFlashExternalInterfaceCall::AddArgument(const CFlashArgument& argument) {
  m_arguments.push_back(argument);
}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
