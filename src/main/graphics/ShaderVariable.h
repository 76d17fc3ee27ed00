#pragma once
// A named uniform of one shader program with a reference to the value it uploads: set() sends
// the referenced value's current contents. ShaderVariableOpenGl implements it.

#include <string>

class ShaderProgram;

// What the value reference points to: ints, floats, or a matrix stack whose model-view-
// projection matrix is sent.
enum class VariableType {
    INT1 = 0,
    INT2 = 1,
    INT3 = 2,
    INT4 = 3,
    FLOAT1 = 4,
    FLOAT2 = 5,
    FLOAT3 = 6,
    FLOAT4 = 7,
    MATRIX_MVP = 8,
};

class ShaderVariable {
public:
    // A ShaderVariableOpenGl for the uniform of that name in the program.
    static ShaderVariable* newInstance(ShaderProgram* program, std::string name);

    virtual ~ShaderVariable() = default;
    // Looks the location up in the program; false (with a warning) when it has no such uniform.
    virtual bool init() = 0;
    // Uploads the referenced value to the current program.
    virtual bool set() = 0;

    // `data` is not owned and must outlive the variable: ints or floats for types 0 to 7, a
    // TransformationMatrix for MATRIX_MVP.
    void setValueReference(VariableType type_, const void* data_) {
        type = static_cast<int>(type_);
        data = data_;
    }
    // The same with a raw type number, as scripts pass it.
    void setValueReference(int type_, const void* data_) {
        type = type_;
        data = data_;
    }
    const std::string& getName() const { return name; }

protected:
    ShaderVariable(ShaderProgram* program_, std::string name_) : program(program_), name(std::move(name_)) {}

    ShaderProgram* program;
    std::string name;
    int type = static_cast<int>(VariableType::FLOAT1);
    const void* data = nullptr;
};
