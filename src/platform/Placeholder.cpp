// Placeholder until the first source of this library lands.
namespace quarn { void placeholder_platform() {} }
