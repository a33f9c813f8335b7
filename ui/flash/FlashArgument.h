// Values and calls of the Flash ExternalInterface: CFlashArgument is a tagged value whose
// type says which public field is meaningful; CFlashExternalInterfaceCall is one call (name
// and arguments) in either direction. Plain values owned by whoever holds them; containers
// hold owned copies. Any thread, one at a time per object.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ui/layout/SkinworkExport.h"

namespace Ombra {
namespace Client {
namespace UI {

enum enmFlashArgumentType : int {
  FlashArgument_Invalid = -1,
  FlashArgument_Null = 0,
  FlashArgument_Boolean = 1,
  FlashArgument_Integer = 2,
  FlashArgument_Number = 3,
  FlashArgument_String = 4,
  FlashArgument_Array = 5,
  FlashArgument_Dictionary = 6,
};

// How the text of a "number" element is read.
enum enmFlashNumberDecodeMode : int {
  FlashNumberDecode_AsNumber = 0,
  FlashNumberDecode_AsInteger = 1,
};

class SKINWORK_API CFlashArgument {
 public:
  CFlashArgument();
  CFlashArgument(bool value);
  CFlashArgument(long value);
  CFlashArgument(double value);
  CFlashArgument(const wchar_t* value);
  CFlashArgument(unsigned count, const CFlashArgument* items);
  CFlashArgument(enmFlashArgumentType type);
  // Takes the type and copies only the field of that type.
  CFlashArgument(const CFlashArgument& other);
  ~CFlashArgument();
  // Copies the type and every field.
  CFlashArgument& operator=(const CFlashArgument& other);

  void Reset();
  void SetAsNull();
  void SetAsBoolean(bool value);
  void SetAsNumber(long value);
  void SetAsNumber(double value);
  // Null sets the empty string.
  void SetAsString(const wchar_t* value);
  void AppendToArray(const CFlashArgument& item);
  void InsertIntoDictionary(const std::wstring& key, const CFlashArgument& value);

  SKINWORK_INLINE enmFlashArgumentType GetType() const { return m_eType; }
  SKINWORK_INLINE bool IsValid() const { return m_eType != FlashArgument_Invalid; }
  SKINWORK_INLINE bool IsNull() const { return m_eType == FlashArgument_Null; }

  static const CFlashArgument InvalidFlashArgument;

  enmFlashArgumentType m_eType;
  bool m_bValue;
  long m_lValue;
  double m_dValue;
  std::wstring m_strValue;
  std::vector<CFlashArgument> m_arrValue;
  std::map<std::wstring, CFlashArgument> m_dicValue;
};

class SKINWORK_API CFlashExternalInterfaceCall {
 public:
  CFlashExternalInterfaceCall();
  CFlashExternalInterfaceCall(const CFlashExternalInterfaceCall& other);
  CFlashExternalInterfaceCall& operator=(const CFlashExternalInterfaceCall& other);
  ~CFlashExternalInterfaceCall();

  SKINWORK_INLINE const wchar_t* GetFunctionName() const { return m_strFunctionName.c_str(); }
  SKINWORK_INLINE unsigned GetArgumentsCount() const {
    return static_cast<unsigned>(m_arguments.size());
  }
  // InvalidFlashArgument when index is not below the count.
  const CFlashArgument& GetArgument(unsigned index) const;
  // Null sets the empty name.
  void SetFunctionName(const wchar_t* name);
  void AddArgument(const CFlashArgument& argument);

 private:
  std::wstring m_strFunctionName;
  std::vector<CFlashArgument> m_arguments;
};

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
