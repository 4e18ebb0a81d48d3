<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{{TITLE}}</title></head>
<body class="connecting">
<h1>{{TITLE}}</h1>


{{#PARAMETER_ITEM}}<input type="hidden" name="{{KEY}}" value="{{VALUE:h}}">
{{/PARAMETER_ITEM}}
</body></html>
