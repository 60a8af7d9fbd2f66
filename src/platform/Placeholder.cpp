// The platform layer library needs one source until its first service lands.
namespace quarn { void placeholder_platform() {} }
