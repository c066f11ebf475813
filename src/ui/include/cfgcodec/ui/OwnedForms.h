// The forms an application object owns, made through its CreateForm: the
// first one made is the main form. Both windows' application objects hold
// one, declared after whatever the forms must not outlive.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace cfgcodec {

template <class FormBase>
class OwnedForms {
 public:
  // Makes a form of class Form and stores it in `variable`. When the
  // constructor throws, `variable` stays null and the exception passes on.
  template <class Form>
  void Create(Form*& variable) {
    variable = nullptr;
    auto form = std::make_unique<Form>();
    Form* const created = form.get();
    forms_.push_back(std::move(form));
    if (main_ == nullptr) main_ = created;
    variable = created;
  }

  FormBase* Main() const { return main_; }

  // Destroys the forms.
  void Clear() {
    main_ = nullptr;
    forms_.clear();
  }

 private:
  std::vector<std::unique_ptr<FormBase>> forms_;
  FormBase* main_ = nullptr;
};

}  // namespace cfgcodec
