/* Declaration helpers shared by the public headers. */
#ifndef ZV_EXPORT_H
#define ZV_EXPORT_H

#ifdef __cplusplus
#define ZV_BEGIN_DECLS extern "C" {
#define ZV_END_DECLS }
#else
#define ZV_BEGIN_DECLS
#define ZV_END_DECLS
#endif

/* Marks the three functions a plugin library exports: zvGetPluginRec,
   zvPluginSystemVersion and zvPluginSupportedVersion. Plugins are built with
   hidden visibility, so nothing else leaves the library. */
#ifdef __cplusplus
#define ZV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define ZV_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#endif
