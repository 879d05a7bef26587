// COM automation by late binding: objects reached through IDispatch by name.
//
// Object variables and variants own what they hold and release it when they
// go out of scope; the explicit releases are there for code that must let go
// before COM is uninitialised on the thread. No operation shows a message:
// a failure leaves an empty object or an empty variant.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "runtime/text.h"

// An object variable: one IDispatch reference, or none.
class ComObject {
public:
    ComObject() = default;
    // Takes over the caller's reference.
    explicit ComObject(IDispatch* object) : object_(object) {}
    ~ComObject() { Reset(); }
    ComObject(ComObject&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    ComObject& operator=(ComObject&& other) noexcept;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    bool Empty() const { return object_ == nullptr; }
    IDispatch* Get() const { return object_; }
    void Reset();

private:
    IDispatch* object_ = nullptr;
};

// A variant value; VT_EMPTY when nothing is held.
class ComVariant {
public:
    ComVariant();
    ~ComVariant() { Clear(); }
    ComVariant(ComVariant&& other) noexcept;
    ComVariant& operator=(ComVariant&& other) noexcept;
    ComVariant(const ComVariant&) = delete;
    ComVariant& operator=(const ComVariant&) = delete;

    bool Empty() const { return value_.vt == VT_EMPTY; }
    const VARIANT& Get() const { return value_; }
    // For a call that fills it; the variant must be empty.
    VARIANT* Out() { return &value_; }
    void Clear();

private:
    VARIANT value_;
};

// Creates the object that the ProgID names, without a type library, into the
// variable (emptied first). COM must be initialised on the calling thread.
// False when it could not be created; the variable then stays empty.
bool ComObjectCreate(ComObject& object, const Text& progId);

// Calls the named method with one text argument and gives the object that it
// returns; an empty object when the call fails for any reason or returns no
// object.
ComObject ComObjectCallForObject(const ComObject& object, const Text& method, const Text& argument);

// The named property's value; an empty variant when the read fails.
ComVariant ComObjectReadProperty(const ComObject& object, const Text& property);

// The value as a double; 0 for an empty variant or one that is no number.
double VariantToNumber(const ComVariant& value);

void VariantRelease(ComVariant& value);

// Releases the object and leaves the variable empty; nothing for an empty one.
void ComObjectRelease(ComObject& object);
