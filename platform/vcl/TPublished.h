#pragma once
// A form's published part: its component fields and handler methods under the names a form
// description uses, so that loading the description can fill the fields and bind the events.

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "Exception.h"

class TComponent;

class TPublished {
public:
    // Main thread. Field will point at the component loaded under Name.
    template <class T> void Field(const char* Name, T*& Field)
    {
        fields_[Name] = [Name, &Field](TComponent* Component) {
            Field = dynamic_cast<T*>(Component);
            if (Field == nullptr) throw Exception(AnsiString("Field ") + Name + " has the wrong class");
        };
    }

    // Main thread. Method of Self can be bound under Name to an event of the same signature.
    template <class Form, class... Args> void Method(const char* Name, Form* Self, void (Form::*Handler)(Args...))
    {
        methods_[Name] = std::function<void(Args...)>(
            [Self, Handler](Args... Arguments) { (Self->*Handler)(std::forward<Args>(Arguments)...); });
    }

    // Main thread. Sets the field published under Name, if there is one.
    void BindField(std::string_view Name, TComponent* Component) const;

    // Main thread. The method published under Name as an event handler. Raises Exception when
    // there is none or its signature does not fit Event.
    template <class Event> Event MethodAddress(std::string_view Name) const
    {
        const auto found = methods_.find(Name);
        if (found == methods_.end()) throw Exception("Method " + AnsiString(Name) + " not found");
        const auto* handler = std::any_cast<Event>(&found->second);
        if (handler == nullptr) throw Exception("Method " + AnsiString(Name) + " does not fit its event");
        return *handler;
    }

private:
    std::map<std::string, std::function<void(TComponent*)>, std::less<>> fields_;
    std::map<std::string, std::any, std::less<>> methods_;
};
