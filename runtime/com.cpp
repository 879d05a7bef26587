/*
 * Drives COM automation objects by member name: a ProgID becomes an object, a method call on it
 * can yield another object, and a property read yields a variant that can be turned into a double.
 * Member access goes through Invoke, which looks up the dispatch id afresh each time and leaves
 * the result empty on failure, so callers test for emptiness instead of error codes. Object and
 * variant wrappers each own what they hold, and a move empties the source so that nothing is
 * released twice.
 */
#include "runtime/com.h"

#include <oleauto.h>

#include <string>
#include <utility>

#include "runtime/gbk.h"
#include "runtime/system_function.h"

namespace {

// oleaut32 is bound on first use: nothing of it is needed before a file is
// measured through COM.
const SystemFunction<decltype(SysAllocStringLen)> sysAllocStringLen{L"oleaut32.dll", "SysAllocStringLen"};
const SystemFunction<decltype(SysFreeString)> sysFreeString{L"oleaut32.dll", "SysFreeString"};
const SystemFunction<decltype(VariantInit)> variantInit{L"oleaut32.dll", "VariantInit"};
const SystemFunction<decltype(VariantClear)> variantClear{L"oleaut32.dll", "VariantClear"};
const SystemFunction<decltype(VariantChangeType)> variantChangeType{L"oleaut32.dll", "VariantChangeType"};

// A BSTR owned for the length of one call.
class Bstr {
public:
    explicit Bstr(const Text& gbk)
    {
        const std::wstring wide = GbkToWide(gbk);
        // An empty text still gives an allocated BSTR of length 0; null means that no string could
        // be had, which the users of this class check for.
        value_ = sysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }
    ~Bstr() { sysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR Get() const { return value_; }

private:
    BSTR value_ = nullptr;
};

bool DispatchId(IDispatch* object, const Text& name, DISPID& id)
{
    Bstr wide(name);
    if (wide.Get() == nullptr) {
        return false;
    }
    LPOLESTR names[] = {wide.Get()};
    return SUCCEEDED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
}

// Invokes the named member; the result stays empty when anything fails.
void Invoke(const ComObject& object, const Text& name, WORD kind, VARIANT* arguments, UINT count, ComVariant& result)
{
    DISPID id = DISPID_UNKNOWN;
    // Emptiness is tested first because DispatchId calls through the pointer unchecked.
    if (object.Empty() || !DispatchId(object.Get(), name, id)) {
        return;
    }
    // Positional arguments only. IDispatch expects them last to first, which matters as soon as a
    // caller passes more than one.
    DISPPARAMS parameters = {arguments, nullptr, count, 0};
    EXCEPINFO exception = {};
    UINT badArgument = 0;
    const HRESULT hr = object.Get()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters, result.Out(),
                                            &exception, &badArgument);
    // With this code the three strings belong to the caller; those not filled in are null, which
    // SysFreeString accepts.
    if (hr == DISP_E_EXCEPTION) {
        sysFreeString(exception.bstrSource);
        sysFreeString(exception.bstrDescription);
        sysFreeString(exception.bstrHelpFile);
    }
    if (FAILED(hr)) {
        result.Clear();
    }
}

}  // namespace

ComObject& ComObject::operator=(ComObject&& other) noexcept
{
    // Without this test a self-move would release the object and leave the variable empty.
    if (this != &other) {
        Reset();
        object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
}

void ComObject::Reset()
{
    if (object_ != nullptr) {
        // The member is null before Release runs, so code re-entered from there finds the variable
        // already empty.
        std::exchange(object_, nullptr)->Release();
    }
}

ComVariant::ComVariant() { variantInit(&value_); }

// The bitwise copy takes over any string or interface pointer; resetting the source keeps its
// destructor from freeing it too.
ComVariant::ComVariant(ComVariant&& other) noexcept : value_(other.value_) { variantInit(&other.value_); }

ComVariant& ComVariant::operator=(ComVariant&& other) noexcept
{
    if (this != &other) {
        Clear();
        value_ = other.value_;
        variantInit(&other.value_);
    }
    return *this;
}

void ComVariant::Clear()
{
    variantClear(&value_);
    // VariantClear can refuse, for instance on a locked array, and leave the old type in place;
    // this makes the variant empty regardless.
    variantInit(&value_);
}

bool ComObjectCreate(ComObject& object, const Text& progId)
{
    object.Reset();
    Bstr wide(progId);
    CLSID clsid;
    if (wide.Get() == nullptr || FAILED(CLSIDFromProgID(wide.Get(), &clsid))) {
        return false;
    }
    IDispatch* created = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&created))) ||
        created == nullptr) {
        return false;
    }
    object = ComObject(created);
    return true;
}

ComObject ComObjectCallForObject(const ComObject& object, const Text& method, const Text& argument)
{
    Bstr wide(argument);
    if (wide.Get() == nullptr) {
        return ComObject();
    }
    // A plain VARIANT, since the destructor of a ComVariant would free the string a second time.
    VARIANT arguments[1];
    variantInit(&arguments[0]);
    arguments[0].vt = VT_BSTR;
    arguments[0].bstrVal = wide.Get();  // still owned by wide
    ComVariant result;
    Invoke(object, method, DISPATCH_METHOD, arguments, 1, result);

    const VARIANT& value = result.Get();
    IDispatch* returned = nullptr;
    if (value.vt == VT_DISPATCH && value.pdispVal != nullptr) {
        returned = value.pdispVal;
        // The result variant drops its own reference on return, so the returned object needs one
        // more. QueryInterface below adds one itself.
        returned->AddRef();
    } else if (value.vt == VT_UNKNOWN && value.punkVal != nullptr) {
        value.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&returned));
    }
    return ComObject(returned);
}

ComVariant ComObjectReadProperty(const ComObject& object, const Text& property)
{
    ComVariant result;
    Invoke(object, property, DISPATCH_PROPERTYGET, nullptr, 0, result);
    return result;
}

double VariantToNumber(const ComVariant& value)
{
    if (value.Empty()) {
        return 0;
    }
    VARIANT number;
    variantInit(&number);
    if (FAILED(variantChangeType(&number, const_cast<VARIANT*>(&value.Get()), 0, VT_R8))) {
        return 0;
    }
    // A VT_R8 holds no resources, so number needs no clearing.
    return number.dblVal;
}

void VariantRelease(ComVariant& value) { value.Clear(); }

// The destructor's later Reset then finds null and does nothing.
void ComObjectRelease(ComObject& object) { object.Reset(); }
