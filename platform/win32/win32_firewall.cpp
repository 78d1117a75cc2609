/*
 * Opens a TCP port in the Windows firewall's current profile through the HNetCfg automation
 * objects, all reached late-bound through IDispatch. OpenPort walks manager, LocalPolicy,
 * CurrentProfile and GloballyOpenPorts in that order, since each object comes from the one before.
 * It returns AlreadyOpen when the entry for that port already carries the requested name.
 * Otherwise it creates an FWOpenPort object, fills it through DescribePort and adds it to the
 * collection. Each failure names the step that failed together with its HRESULT text.
 */
#include "platform/win32/win32_firewall.h"

#include <string_view>

#include "net/unicode.h"
#include "platform/win32/win32_dispatch.h"

namespace ov {
namespace {

using win32::ComPtr;
using win32::HresultText;

// These values match the firewall's scope enumeration; OpenPort picks one of the two from
// FirewallScope.
constexpr LONG kScopeAll = 0;          // NET_FW_SCOPE_ALL
constexpr LONG kScopeLocalSubnet = 1;  // NET_FW_SCOPE_LOCAL_SUBNET
// The IP protocol number of TCP, used both for the Item lookup and for the new port's Protocol
// property.
constexpr LONG kProtocolTcp = 6;

// A firewall that does not implement the scope property (Wine's) leaves the port at its
// default scope; every Windows firewall implements it.
bool ScopeNotImplemented(const wchar_t* name, HRESULT hr) {
  // Only E_NOTIMPL on Scope is forgiven; any other property or error still fails DescribePort.
  return std::wstring_view(name) == L"Scope" && hr == E_NOTIMPL;
}

// The name of the entry for (port, TCP) in the open-ports collection; empty when none.
std::wstring OpenPortName(IDispatch* ports, LONG port) {
  DISPID id;
  LPOLESTR item[] = {const_cast<LPOLESTR>(L"Item")};
  if (FAILED(ports->GetIDsOfNames(IID_NULL, item, 1, LOCALE_USER_DEFAULT, &id))) return {};
  // IDispatch::Invoke takes positional arguments right to left, so args[1] is Item's first
  // argument (port) and args[0] its second (protocol).
  VARIANT args[2];  // reversed order: protocol, then port
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  V_VT(&args[0]) = VT_I4;
  V_I4(&args[0]) = kProtocolTcp;
  V_VT(&args[1]) = VT_I4;
  V_I4(&args[1]) = port;
  // Two positional arguments and no named ones.
  DISPPARAMS params{args, nullptr, 2, 0};
  win32::Variant found;
  // A failed lookup, or a result that is not a non-null dispatch object, gives an empty name, so
  // OpenPort goes on to add the port.
  if (FAILED(ports->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, found.Get(),
                           nullptr, nullptr)) ||
      V_VT(found.Get()) != VT_DISPATCH || !V_DISPATCH(found.Get()))
    return {};
  IDispatch* entry = V_DISPATCH(found.Get());
  LPOLESTR name[] = {const_cast<LPOLESTR>(L"Name")};
  if (FAILED(entry->GetIDsOfNames(IID_NULL, name, 1, LOCALE_USER_DEFAULT, &id))) return {};
  DISPPARAMS none{};
  win32::Variant text;
  if (FAILED(entry->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                           text.Get(), nullptr, nullptr)) ||
      V_VT(text.Get()) != VT_BSTR || !V_BSTR(text.Get()))
    return {};
  // The BSTR is copied into the returned wstring while `text` still holds it.
  return V_BSTR(text.Get());
}

// Sets the open port's properties in the order the firewall expects them.
std::string DescribePort(IDispatch* port, const std::string& name, int port_number, LONG scope) {
  struct Setting {
    const wchar_t* Name;
    VARTYPE Type;
    LONG Number;
  };
  win32::Variant text;
  V_VT(text.Get()) = VT_BSTR;
  // The UTF-8 name is widened to UTF-16 for the BSTR; Name is set before the loop's properties.
  V_BSTR(text.Get()) = SysAllocString(Widen(name).c_str());
  HRESULT hr = win32::PutProperty(port, L"Name", *text.Get());
  if (FAILED(hr)) return HresultText("FWOpenPort.Name", hr);
  // Protocol 6 is TCP, the same value as kProtocolTcp; the Number of Enabled is never read,
  // because every VT_BOOL entry is set to VARIANT_TRUE.
  const Setting settings[] = {{L"Protocol", VT_I4, 6},
                              {L"Port", VT_I4, port_number},
                              {L"Scope", VT_I4, scope},
                              {L"Enabled", VT_BOOL, 0}};
  for (const Setting& s : settings) {
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = s.Type;
    if (s.Type == VT_BOOL) {
      V_BOOL(&value) = VARIANT_TRUE;
    } else {
      V_I4(&value) = s.Number;
    }
    hr = win32::PutProperty(port, s.Name, value);
    if (FAILED(hr) && ScopeNotImplemented(s.Name, hr)) continue;
    // The step is named after the property, for example "FWOpenPort.Port".
    if (FAILED(hr)) return HresultText(("FWOpenPort." + Narrow(s.Name)).c_str(), hr);
  }
  // An empty string means every property was set; OpenPort treats any other text as the failure
  // message.
  return {};
}

FirewallResult Failed(const char* what, HRESULT hr) {
  return {FirewallResult::Status::Failed, HresultText(what, hr)};
}

}  // namespace

FirewallResult Win32Firewall::OpenPort(const std::string& name, int port_number,
                                       FirewallScope scope) {
  ComPtr<IDispatch> manager, policy, profile, port, ports;
  HRESULT hr = win32::CreateByProgId(L"HNetCfg.FwMgr", manager);
  if (FAILED(hr)) return Failed("HNetCfg.FwMgr", hr);
  hr = win32::GetDispatchProperty(manager.Get(), L"LocalPolicy", policy);
  if (FAILED(hr)) return Failed("LocalPolicy", hr);
  hr = win32::GetDispatchProperty(policy.Get(), L"CurrentProfile", profile);
  if (FAILED(hr)) return Failed("CurrentProfile", hr);
  hr = win32::GetDispatchProperty(profile.Get(), L"GloballyOpenPorts", ports);
  if (FAILED(hr)) return Failed("GloballyOpenPorts", hr);
  // Only an entry with the same name counts as open: port 8080 listed as "Web" while `name` is
  // "Server" compares unequal, and a new entry is added.
  if (OpenPortName(ports.Get(), port_number) == Widen(name))
    return {FirewallResult::Status::AlreadyOpen, ""};
  hr = win32::CreateByProgId(L"HNetCfg.FWOpenPort", port);
  if (FAILED(hr)) return Failed("HNetCfg.FWOpenPort", hr);
  // FirewallScope::Any maps to the all-networks scope; every other value maps to the local subnet.
  const LONG scope_value = scope == FirewallScope::Any ? kScopeAll : kScopeLocalSubnet;
  if (std::string error = DescribePort(port.Get(), name, port_number, scope_value); !error.empty())
    return {FirewallResult::Status::Failed, error};
  hr = win32::CallWithDispatch(ports.Get(), L"Add", port.Get());
  if (FAILED(hr)) return Failed("GloballyOpenPorts.Add", hr);
  return {};
}

}  // namespace ov
