<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{{TITLE}}</title></head>
<body class="not-found">
<h1>{{TITLE}}</h1>
<p class="version">{{DISPLAY_VERSION}} ({{APP_VERSION}}) {{TEST_NAME}}</p>
{{#PARAMETER_ITEM}}<input type="hidden" name="{{KEY}}" value="{{VALUE:h}}">
{{/PARAMETER_ITEM}}
</body></html>
