{{#PARAMETER_ITEM}}<input type="hidden" name="{{KEY}}" value="{{VALUE:h}}">
{{/PARAMETER_ITEM}}
